// SPDX-License-Identifier: MIT
// shell_bus.cpp: sd-bus calls to the extension, to the connection the owner check allows.
#include "shell_bus.h"

#include <cstdarg>

namespace winsys::gnome {

namespace {

constexpr std::uint64_t kMs = 1000;

} // namespace

std::unique_ptr<ShellBus> ShellBus::open(std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<ShellBus> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    auto bus = dbus::SessionBus::open(error);
    if (!bus) return nullptr;
    if (!bus->follow(kShellName, error)) return nullptr;
    // Not GNOME (KDE, Hyprland, ...): said before the extension's name costs a watch.
    if (bus->owner(kShellName).empty())
        return fail("GNOME Shell does not answer on the session bus");
    if (!bus->follow(kBusName, error)) return nullptr;
    std::unique_ptr<ShellBus> s(new ShellBus(std::move(bus)));
    s->judge();
    switch (s->reach_) {
    case Reach::answering:
        return s;
    case Reach::shellGone:
        return fail("GNOME Shell does not answer on the session bus");
    case Reach::absent:
        return fail(std::string("the GNOME Shell extension ") + kExtensionUuid +
                    " does not answer on the session bus");
    case Reach::squatted:
        return fail(std::string("another program than GNOME Shell owns the extension's name ") +
                    kBusName + "; it is not asked");
    }
    return nullptr;
}

void ShellBus::check() {
    bus_->dispatch();
    if (!bus_->lost() && bus_->ownerChanges() == checkedAt_) return;
    // The signals say a name changed hands; the daemon itself says who holds both now.
    bus_->askOwner(kShellName, 2000 * kMs);
    bus_->askOwner(kBusName, 2000 * kMs);
    judge();
}

void ShellBus::judge() {
    checkedAt_ = bus_->ownerChanges();
    const std::string& shell = bus_->owner(kShellName);
    const std::string& extension = bus_->owner(kBusName);
    extension_.clear();
    if (bus_->lost() || shell.empty())
        reach_ = Reach::shellGone;
    else if (extension.empty())
        reach_ = Reach::absent;
    else if (extension != shell)
        reach_ = Reach::squatted;
    else {
        reach_ = Reach::answering;
        extension_ = extension;
    }
}

std::optional<std::string> ShellBus::call(const char* member, std::uint64_t timeoutUs,
                                          const char* types, ...) {
    check();
    if (extension_.empty()) return std::nullopt;
    // To the shell's unique name: whoever takes the well-known name meanwhile is not asked.
    va_list ap;
    va_start(ap, types);
    const dbus::Reply reply =
        bus_->callv(extension_.c_str(), kObjectPath, kInterface, member, timeoutUs, types, ap);
    va_end(ap);
    std::string text;
    if (!reply.readString(text)) {
        check(); // a name that left during the call says so at once
        return std::nullopt;
    }
    return text;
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
