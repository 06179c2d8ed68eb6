// SPDX-License-Identifier: MIT
// shell_bus.cpp: sd-bus calls to the extension, on the connection that owns org.gnome.Shell.
#include "shell_bus.h"

#include <systemd/sd-bus.h>

#include <cstdarg>
#include <cstring>

namespace winsys::gnome {

namespace {

constexpr std::uint64_t kMs = 1000;
constexpr char kDaemon[] = "org.freedesktop.DBus";
constexpr char kDaemonPath[] = "/org/freedesktop/DBus";

// How the bus answers for an object that is not exported (GLib has used each of these).
bool isAbsent(const std::string& error) {
    return error == "org.freedesktop.DBus.Error.UnknownObject" ||
           error == "org.freedesktop.DBus.Error.UnknownMethod" ||
           error == "org.freedesktop.DBus.Error.UnknownInterface";
}

} // namespace

std::unique_ptr<ShellBus> ShellBus::open(std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<ShellBus> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    auto bus = dbus::SessionBus::open(error);
    if (!bus) return nullptr;
    if (!bus->follow(kShellName, error)) return nullptr;
    // Not GNOME (KDE, Hyprland, ...): said before the name is asked for.
    const std::string shell = bus->owner(kShellName);
    if (shell.empty()) return fail("GNOME Shell does not answer on the session bus");
    // Queued behind another of the utility's programs is as good as owning it.
    std::uint32_t requested = 0;
    const dbus::Reply reply = bus->call(kDaemon, kDaemonPath, kDaemon, "RequestName", 3000 * kMs,
                                        "su", kClientName, std::uint32_t{0});
    if (!reply || sd_bus_message_read(reply.get(), "u", &requested) < 0 ||
        (requested != 1 && requested != 2 && requested != 4))
        return fail(std::string("the session bus did not let this program ask for ") + kClientName +
                    ", without which the GNOME Shell extension does not answer" +
                    (reply.error().empty() ? "" : " (" + reply.error() + ")"));
    // The shell answers introspection of its objects itself, whoever asks.
    const dbus::Reply xml =
        bus->call(shell.c_str(), kObjectPath, "org.freedesktop.DBus.Introspectable", "Introspect",
                  3000 * kMs, "");
    std::string text;
    if (!xml.readString(text) ||
        text.find(std::string("\"") + kInterface + "\"") == std::string::npos)
        return fail(std::string("the GNOME Shell extension ") + kExtensionUuid +
                    " does not answer on the session bus");
    std::unique_ptr<ShellBus> s(new ShellBus(std::move(bus)));
    s->checkedAt_ = s->bus_->ownerChanges();
    return s;
}

void ShellBus::check() {
    bus_->dispatch();
    if (!bus_->lost() && bus_->ownerChanges() == checkedAt_) return;
    // The signals say the name changed hands; the daemon itself says who holds it now.
    bus_->askOwner(kShellName, 2000 * kMs);
    checkedAt_ = bus_->ownerChanges();
}

std::optional<std::string> ShellBus::call(const char* member, std::uint64_t timeoutUs,
                                          const char* types, ...) {
    check();
    const std::string shell = bus_->owner(kShellName);
    if (bus_->lost() || shell.empty()) {
        reach_ = Reach::shellGone;
        return std::nullopt;
    }
    va_list ap;
    va_start(ap, types);
    const dbus::Reply reply =
        bus_->callv(shell.c_str(), kObjectPath, kInterface, member, timeoutUs, types, ap);
    va_end(ap);
    std::string text;
    reach_ = Reach::answering;
    if (reply.readString(text)) return text;
    if (isAbsent(reply.error()))
        reach_ = Reach::absent;
    else if (reply.error() == "org.freedesktop.DBus.Error.AccessDenied" &&
             std::strcmp(member, "List") == 0)
        reach_ = Reach::refused; // the list refuses nothing but its caller
    else if (reply.error().empty()) {
        check(); // a shell that left during the call says so at once
        if (bus_->lost() || bus_->owner(kShellName).empty()) reach_ = Reach::shellGone;
    }
    return std::nullopt;
}

std::optional<std::string> ShellBus::list(int timeoutMs) {
    return call("List", static_cast<std::uint64_t>(timeoutMs) * kMs, "");
}

std::optional<std::string> ShellBus::moveResize(std::uint64_t id, int x, int y, int width,
                                                int height, int boundMs) {
    // The extension answers at its bound at the latest; the bus waits a little longer.
    const std::uint64_t timeout = static_cast<std::uint64_t>(boundMs) * kMs + 2000 * kMs;
    return call("MoveResize", timeout, "tiiiiu", id, static_cast<std::int32_t>(x),
                static_cast<std::int32_t>(y), static_cast<std::int32_t>(width),
                static_cast<std::int32_t>(height), static_cast<std::uint32_t>(boundMs));
}

std::optional<std::string> ShellBus::activate(std::uint64_t id, int timeoutMs) {
    return call("Activate", static_cast<std::uint64_t>(timeoutMs) * kMs, "t", id);
}

} // namespace winsys::gnome
