// SPDX-License-Identifier: MIT
// shell_bus.cpp: sd-bus calls to the extension and the watch on its bus name.
#include "shell_bus.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace winsys::gnome {

namespace {

std::string say(const char* what, int r) {
    return std::string(what) + ": " + std::strerror(-r);
}

constexpr std::uint64_t kMs = 1000;

} // namespace

struct ShellBusCallbacks {
    static int ownerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<ShellBus*>(userdata);
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || !name) return 0;
        // Whoever takes the name next is not the shell that was asked at start-up.
        if (std::strcmp(name, kBusName) == 0 && before && self->owner_ == before)
            self->gone_ = true;
        return 0;
    }
};

std::unique_ptr<ShellBus> ShellBus::open(std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<ShellBus> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::unique_ptr<ShellBus> s(new ShellBus);
    int r = sd_bus_open_user(&s->bus_);
    if (r < 0) return fail(say("cannot connect to the session bus", r));
    sd_bus_set_method_call_timeout(s->bus_, 3 * 1000 * kMs);

    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    r = sd_bus_call_method(s->bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetNameOwner", &e, &reply, "s", kBusName);
    sd_bus_error_free(&e);
    if (r < 0)
        return fail(std::string("the GNOME Shell extension ") + kExtensionUuid +
                    " does not answer on the session bus");
    const char* owner = nullptr;
    if (sd_bus_message_read(reply, "s", &owner) >= 0 && owner) s->owner_ = owner;
    sd_bus_message_unref(reply);
    if (s->owner_.empty()) return fail("the session bus named no owner of the extension's name");

    r = sd_bus_match_signal(s->bus_, &s->ownerWatch_, "org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                            &ShellBusCallbacks::ownerChanged, s.get());
    if (r < 0) return fail(say("cannot watch the extension on the session bus", r));
    return s;
}

ShellBus::~ShellBus() {
    sd_bus_slot_unref(ownerWatch_);
    if (bus_) sd_bus_flush_close_unref(bus_);
}

int ShellBus::fd() const {
    return bus_ ? sd_bus_get_fd(bus_) : -1;
}

bool ShellBus::poll() {
    while (!gone_) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) gone_ = true; // the connection broke, and the shell is out of reach
        if (r <= 0) break;
    }
    return !gone_;
}

std::optional<std::string> ShellBus::call(const char* member, std::uint64_t timeoutUs,
                                          const char* types, ...) {
    if (!poll()) return std::nullopt;
    sd_bus_message* m = nullptr;
    int r =
        sd_bus_message_new_method_call(bus_, &m, owner_.c_str(), kObjectPath, kInterface, member);
    if (r >= 0) {
        va_list ap;
        va_start(ap, types);
        r = sd_bus_message_appendv(m, types, ap);
        va_end(ap);
    }
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (r >= 0) r = sd_bus_call(bus_, m, timeoutUs, &e, &reply);
    sd_bus_message_unref(m);
    ++roundTrips_;
    if (r < 0) {
        if (sd_bus_error_has_name(&e, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
            sd_bus_error_has_name(&e, SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
            sd_bus_error_has_name(&e, SD_BUS_ERROR_UNKNOWN_OBJECT) || r == -ECONNRESET ||
            r == -ENOTCONN)
            gone_ = true;
        sd_bus_error_free(&e);
        return std::nullopt;
    }
    std::optional<std::string> out;
    const char* text = nullptr;
    if (sd_bus_message_read(reply, "s", &text) >= 0 && text) out = text;
    sd_bus_message_unref(reply);
    return out;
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
