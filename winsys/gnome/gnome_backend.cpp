// SPDX-License-Identifier: MIT
// gnome_backend.cpp: the nine operations over the extension's three calls: list, move-resize,
// activate.
#include "gnome_backend.h"

#include "winsys/window_id.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace winsys::gnome {

namespace {

using nlohmann::json;

std::int32_t toInt(const json& v) {
    if (!v.is_number()) return 0;
    const double d = v.get<double>();
    if (!std::isfinite(d)) return 0;
    if (d >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (d <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lround(d));
}

Rect rectOf(const json& v) {
    const std::int32_t x = toInt(v.value("x", json())), y = toInt(v.value("y", json()));
    return {x, y, farEdge(x, toInt(v.value("width", json()))),
            farEdge(y, toInt(v.value("height", json())))};
}

bool flag(const json& v, const char* key) {
    const auto it = v.find(key);
    return it != v.end() && it->is_boolean() && it->get<bool>();
}

std::string text(const json& v, const char* key) {
    const auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<json> parsed(const std::optional<std::string>& answer) {
    if (!answer) return std::nullopt;
    json v = json::parse(*answer, nullptr, false);
    if (v.is_discarded() || !v.is_object()) return std::nullopt;
    return v;
}

} // namespace

std::optional<std::vector<GnomeBackend::Window>> parseSnapshot(const std::string& answer) {
    const json v = json::parse(answer, nullptr, false);
    if (v.is_discarded() || !v.is_array()) return std::nullopt;
    std::vector<GnomeBackend::Window> out;
    for (const json& item : v) {
        if (!item.is_object()) continue;
        // Ids travel as decimal text: a JSON number loses 64-bit precision.
        const std::string id = text(item, "id");
        GnomeBackend::Window w;
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), w.id);
        if (id.empty() || ec != std::errc() || end != id.data() + id.size() || w.id == 0) continue;
        w.title = text(item, "title");
        w.wmClass = text(item, "class");
        w.minimized = flag(item, "minimized");
        w.onWorkspace = flag(item, "onWorkspace");
        w.shell = flag(item, "shell");
        if (const auto xid = item.find("xid"); xid != item.end() && xid->is_number_unsigned() &&
                                               xid->get<std::uint64_t>() <= 0xFFFFFFFFu)
            w.x11 = static_cast<std::uint32_t>(xid->get<std::uint64_t>());
        w.frame = rectOf(item);
        out.push_back(std::move(w));
    }
    return out;
}

std::unique_ptr<GnomeBackend> GnomeBackend::open(std::string* error, const Identity& own) {
    auto bus = ShellBus::open(error);
    if (!bus) return nullptr;
    return std::unique_ptr<GnomeBackend>(new GnomeBackend(std::move(bus), own));
}

bool GnomeBackend::snapshot(std::vector<Window>& out) {
    out.clear();
    const auto answer = bus_->list(callTimeoutMs_);
    if (!answer) return false;
    auto windows = parseSnapshot(*answer);
    if (!windows) return false;
    out = std::move(*windows);
    // mutter keeps an X11 window's names as UTF-8 text, a class read as Latin-1 and a title
    // that is not UTF-8 dropped; the X server has them as the program set them.
    std::vector<std::uint32_t> x11;
    for (const Window& w : out)
        x11.push_back(w.x11);
    const auto names = xwayland_.read(x11);
    for (std::size_t i = 0; i < out.size() && i < names.size(); ++i) {
        if (names[i].hasTitle) out[i].title = names[i].title;
        if (names[i].hasClass) out[i].wmClass = names[i].className;
    }
    return true;
}

const std::vector<GnomeBackend::Window>& GnomeBackend::windows(std::vector<Window>& fresh) {
    if (const auto* held = snapshot_.current()) return *held;
    snapshot(fresh);
    return fresh;
}

const GnomeBackend::Window* GnomeBackend::lookUp(Handle window, std::vector<Window>& fresh) {
    const std::uint64_t* id = handles_.idOf(window);
    if (!id) return nullptr;
    for (const Window& w : windows(fresh))
        if (w.id == *id) return &w;
    return nullptr;
}

bool GnomeBackend::enumerate(EnumCallback visit, std::intptr_t param) {
    std::vector<Window> all;
    if (!snapshot(all)) return false;
    std::vector<Handle> order;
    for (const Window& w : all)
        order.push_back(handles_.handleOf(w.id));
    const auto held = snapshot_.hold(all);
    for (Handle h : order)
        if (!visit(h, param)) break;
    return true;
}

bool GnomeBackend::title(Handle window, std::string& out) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    if (!w || w->title.empty()) return false;
    out = w->title;
    return true;
}

bool GnomeBackend::className(Handle window, std::string& out) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    if (!w) return false;
    // Qt names a Wayland window by its desktop file; on XWayland the X11 class is read as set.
    out = own_.classOf(w->wmClass);
    return !out.empty();
}

bool GnomeBackend::iconic(Handle window) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    return w && w->minimized;
}

bool GnomeBackend::visible(Handle window) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    return w && w->onWorkspace && !w->shell;
}

Handle GnomeBackend::find(const char* className, const std::string& title) {
    std::vector<Window> fresh;
    for (const Window& w : windows(fresh)) {
        if (w.title != title) continue;
        if (className && own_.classOf(w.wmClass) != className) continue;
        return handles_.handleOf(w.id);
    }
    return 0;
}

bool GnomeBackend::frame(Handle window, Rect& out) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    if (!w) return false;
    out = w->frame;
    return true;
}

bool GnomeBackend::moveResize(Handle window, int x, int y, int width, int height, bool) {
    const std::uint64_t* id = handles_.idOf(window);
    if (!id) return false;
    // As on X11, there are no empty or negative frames; mutter keeps a frame at least as
    // large as the client allows, and the extension then answers at its bound.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const auto answer = parsed(bus_->moveResize(*id, x, y, width, height, settleTimeoutMs_));
    if (!answer || !flag(*answer, "found")) return false;
    if (!flag(*answer, "settled")) ++unsettled_;
    return true;
}

bool GnomeBackend::raise(Handle window) {
    const std::uint64_t* id = handles_.idOf(window);
    if (!id) return false;
    const auto answer = parsed(bus_->activate(*id, callTimeoutMs_));
    return answer && flag(*answer, "found");
}

// --- stable ids -------------------------------------------------------------------------------

// mutter's window id (get_id()), in decimal as the extension gives it.
std::string GnomeBackend::windowId(Handle window) {
    const std::uint64_t* id = handles_.idOf(window);
    return id ? std::to_string(*id) : std::string();
}

Handle GnomeBackend::windowById(const std::string& id) {
    const auto number = idNumber(id);
    if (!number) return 0;
    std::vector<Window> fresh;
    for (const Window& w : windows(fresh))
        if (w.id == *number) return handles_.handleOf(w.id);
    return 0;
}

} // namespace winsys::gnome
