// SPDX-License-Identifier: MIT
// gnome_backend.cpp: the window operations over the extension's three calls: list, move-resize,
// activate.
#include "gnome_backend.h"

#include "winsys/json/json_fields.h"

#include <algorithm>
#include <charconv>

namespace winsys::gnome {

namespace {

namespace field = winsys::json;
using field::Json;

// A reply of the extension's that is a JSON object.
std::optional<Json> parsed(const std::optional<std::string>& answer) {
    if (!answer) return std::nullopt;
    auto v = field::parse(*answer);
    if (!v || !v->is_object()) return std::nullopt;
    return v;
}

} // namespace

std::optional<std::vector<GnomeBackend::Window>> parseSnapshot(const std::string& answer) {
    const auto v = field::parse(answer);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<GnomeBackend::Window> out;
    for (const Json& item : *v) {
        // Ids travel as decimal text: a JSON number loses 64-bit precision.
        const std::string id = field::text(item, "id").value_or("");
        GnomeBackend::Window w;
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), w.id);
        if (id.empty() || ec != std::errc() || end != id.data() + id.size() || w.id == 0) continue;
        w.title = field::text(item, "title").value_or("");
        w.className = field::text(item, "class").value_or("");
        w.minimised = field::flag(item, "minimized").value_or(false);
        w.onWorkspace = field::flag(item, "onWorkspace").value_or(false);
        w.shell = field::flag(item, "shell").value_or(false);
        w.visible = w.onWorkspace && !w.shell;
        const std::int64_t xid = field::integer(item, "xid").value_or(0);
        if (xid > 0 && xid <= 0xFFFFFFFF) w.x11 = static_cast<std::uint32_t>(xid);
        w.frame = field::rectOf(item);
        // Absent from an extension older than the backend (the shell keeps the one it loaded
        // until the user logs in again): the process is then unknown and no window is active.
        w.pid = field::processId(item, "pid").value_or(0);
        w.active = field::flag(item, "active").value_or(false);
        out.push_back(std::move(w));
    }
    return out;
}

std::unique_ptr<GnomeBackend> GnomeBackend::open(std::string* error, const Identity& own) {
    auto bus = ShellBus::open(error);
    if (!bus) return nullptr;
    return std::unique_ptr<GnomeBackend>(new GnomeBackend(std::move(bus), own));
}

bool GnomeBackend::list(std::vector<Window>& out) {
    out.clear();
    const auto answer = bus_->list(callTimeoutMs_);
    if (!answer) return false;
    auto windows = parseSnapshot(*answer);
    if (!windows) return false;
    out = std::move(*windows);
    xwayland_.overlay(out, own());
    return true;
}

bool GnomeBackend::place(const std::uint64_t& id, int x, int y, int width, int height) {
    // The frame is within what the X11 protocol carries (the extension refuses more); mutter
    // keeps a frame at least as large as the client allows, and the extension then answers at
    // its bound.
    const auto answer = parsed(bus_->moveResize(id, x, y, width, height, settleTimeoutMs_));
    if (!answer) return refusedIfShell(id);
    if (!field::flag(*answer, "found").value_or(false)) return false;
    if (!field::flag(*answer, "settled").value_or(false)) ++unsettled_;
    return true;
}

Reason GnomeBackend::failure() {
    switch (bus_->reach()) {
    case ShellBus::Reach::shellGone:
        return {Reason::Code::peerLost, "GNOME Shell", "GNOME Shell has left the session bus"};
    case ShellBus::Reach::absent:
        return {Reason::Code::extensionAbsent, "GNOME Shell",
                std::string("the GNOME Shell extension ") + kExtensionUuid +
                    " does not answer (disabled, or the screen is locked)"};
    case ShellBus::Reach::refused:
        return {Reason::Code::extensionRefused, "GNOME Shell",
                "the GNOME Shell extension did not answer this program (it answers none in a "
                "sandbox)"};
    case ShellBus::Reach::answering:
        break;
    }
    return {Reason::Code::extensionUnlisted, "GNOME Shell",
            "the GNOME Shell extension gave no list of windows"};
}

bool GnomeBackend::bringToTop(const std::uint64_t& id) {
    const auto answer = parsed(bus_->activate(id, callTimeoutMs_));
    if (!answer) return refusedIfShell(id);
    return field::flag(*answer, "found").value_or(false);
}

// The extension answers a call for one of the shell's windows with an error, as it does a
// call it could not carry out; the window's own record tells the two apart.
bool GnomeBackend::refusedIfShell(std::uint64_t id) {
    Window w;
    return fresh(id, w) && w.shell ? refused(Refusal::DesktopWindow) : false;
}

} // namespace winsys::gnome
