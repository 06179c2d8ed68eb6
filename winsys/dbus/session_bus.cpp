// SPDX-License-Identifier: MIT
// session_bus.cpp: sd-bus under the backends: connection, name owners, calls, waits.
#include "session_bus.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdarg>
#include <cstring>

namespace winsys::dbus {

namespace {

constexpr char kDaemon[] = "org.freedesktop.DBus";
constexpr char kDaemonPath[] = "/org/freedesktop/DBus";

// owner() returns a reference, so an unfollowed name needs an empty string that outlives the call.
const std::string kNoOwner;

} // namespace

std::string failed(const char* what, int r) {
    // r is a negative errno, so it is negated for strerror: r = -ENOENT gives "what: No such file
    // or directory".
    return std::string(what) + ": " + std::strerror(-r);
}

std::uint64_t nowUs() {
    using namespace std::chrono;
    // The steady clock, so that deadlines are not moved by changes to the wall clock.
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

Reply::~Reply() {
    // A moved-from or empty Reply holds null, which sd_bus_message_unref accepts.
    sd_bus_message_unref(m_);
}

Reply& Reply::operator=(Reply&& other) noexcept {
    // Without this check a self-move would release the message it still holds.
    if (this != &other) {
        sd_bus_message_unref(m_);
        m_ = other.m_;
        other.m_ = nullptr;
        error_ = std::move(other.error_);
    }
    return *this;
}

bool Reply::readString(std::string& out) const {
    const char* text = nullptr;
    // Reading advances the message's read position, so a second call on the same reply reads the
    // next argument or fails.
    if (!m_ || sd_bus_message_read(m_, "s", &text) < 0 || !text) return false;
    out = text;
    return true;
}

struct SessionBusCallbacks {
    // The bus daemon's word on a followed name; only the daemon can send as its own name, and
    // the match asks for nothing else.
    static int ownerChanged(sd_bus_message* m, void* userdata, sd_bus_error*) {
        auto* self = static_cast<SessionBus*>(userdata);
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        // NameOwnerChanged carries the name, the old owner and the new one; an empty new owner
        // means the name was released.
        if (sd_bus_message_read(m, "sss", &name, &before, &after) < 0 || !name || !after) return 0;
        const auto it = self->followed_.find(std::string_view(name));
        // A name not followed, or an owner unchanged, leaves ownerChanges_ alone, so it counts
        // real changes only.
        if (it == self->followed_.end() || it->second.owner == after) return 0;
        it->second.owner = after;
        ++self->ownerChanges_;
        return 0;
    }
};

std::unique_ptr<SessionBus> SessionBus::open(std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<SessionBus> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    std::unique_ptr<SessionBus> s(new SessionBus);
    int r = sd_bus_open_user(&s->bus_);
    if (r < 0) return fail(failed("cannot connect to the session bus", r));
    // A bound for any call that is not given one of its own.
    sd_bus_set_method_call_timeout(s->bus_, 3'000'000);
    const char* unique = nullptr;
    r = sd_bus_get_unique_name(s->bus_, &unique);
    if (r < 0 || !unique) return fail(failed("the session bus gave no connection name", r));
    // The name belongs to the bus object, so it is copied before anything else can touch the
    // connection.
    s->unique_ = unique;
    return s;
}

SessionBus::~SessionBus() {
    // The match slots are released while the bus they belong to is still open.
    for (auto& [name, f] : followed_)
        sd_bus_slot_unref(f.match);
    // Flushing first sends what is still queued, such as calls from send().
    if (bus_) sd_bus_flush_close_unref(bus_);
}

bool SessionBus::follow(const char* name, std::string* error) {
    // A name already followed returns true at once, with no second match and no second question.
    auto [it, added] = followed_.try_emplace(name);
    if (!added) return true;
    // The match first and the question after: a change between the two then arrives as a
    // signal, handled after the answer, and the last word stands.
    const std::string match = std::string("type='signal',sender='") + kDaemon + "',path='" +
                              kDaemonPath + "',interface='" + kDaemon +
                              "',member='NameOwnerChanged',arg0='" + name + "'";
    // The callback gets this as userdata, which works because SessionBus is only made on the heap
    // by open() and cannot be copied.
    const int r = sd_bus_add_match(bus_, &it->second.match, match.c_str(),
                                   &SessionBusCallbacks::ownerChanged, this);
    if (r < 0) {
        // The entry goes again, so that a later follow of the same name retries from the start.
        followed_.erase(it);
        if (error) *error = failed("cannot watch a name on the session bus", r);
        return false;
    }
    // The answer itself is not needed: askOwner writes it into the entry and counts a change.
    askOwner(name, 3'000'000);
    return true;
}

const std::string& SessionBus::owner(const char* name) const {
    const auto it = followed_.find(std::string_view(name));
    return it == followed_.end() ? kNoOwner : it->second.owner;
}

std::string SessionBus::askOwner(const char* name, std::uint64_t timeoutUs) {
    std::string owner;
    const Reply reply = call(kDaemon, kDaemonPath, kDaemon, "GetNameOwner", timeoutUs, "s", name);
    // An empty reply or a D-Bus error, such as a name with no owner, leaves the owner empty.
    if (!reply.readString(owner)) owner.clear();
    // A fresh follow starts from an empty owner, so an answer like ":1.42" counts as one change.
    if (const auto it = followed_.find(std::string_view(name));
        it != followed_.end() && it->second.owner != owner) {
        it->second.owner = owner;
        ++ownerChanges_;
    }
    return owner;
}

Reply SessionBus::call(const char* destination, const char* path, const char* interface,
                       const char* member, std::uint64_t timeoutUs, const char* types, ...) {
    va_list ap;
    va_start(ap, types);
    Reply reply = callv(destination, path, interface, member, timeoutUs, types, ap);
    va_end(ap);
    return reply;
}

Reply SessionBus::callv(const char* destination, const char* path, const char* interface,
                        const char* member, std::uint64_t timeoutUs, const char* types,
                        va_list args) {
    // A lost connection gives an empty Reply and is not counted as a round trip.
    if (lost()) return Reply();
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &m, destination, path, interface, member);
    if (r >= 0) r = sd_bus_message_appendv(m, types, args);
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (r >= 0) {
        r = sd_bus_call(bus_, m, timeoutUs, &e, &reply);
        // Every call that was actually sent counts, whether it was answered or not.
        ++roundTrips_;
    }
    sd_bus_message_unref(m);
    // A timeout is no answer, though sd-bus words it as an error of its own.
    const bool answered = r < 0 && e.name && !sd_bus_error_has_name(&e, SD_BUS_ERROR_NO_REPLY) &&
                          !sd_bus_error_has_name(&e, SD_BUS_ERROR_TIMEOUT);
    Reply out = r < 0 ? (answered ? Reply::refused(e.name) : Reply()) : Reply(reply);
    sd_bus_error_free(&e);
    return out;
}

void SessionBus::send(const char* destination, const char* path, const char* interface,
                      const char* member, const char* types, ...) {
    if (lost()) return;
    sd_bus_message* m = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &m, destination, path, interface, member);
    if (r >= 0) {
        va_list ap;
        va_start(ap, types);
        r = sd_bus_message_appendv(m, types, ap);
        va_end(ap);
    }
    // The peer is told to send no reply, so nothing waits for one.
    if (r >= 0) r = sd_bus_message_set_expect_reply(m, 0);
    if (r >= 0) sd_bus_send(bus_, m, nullptr);
    sd_bus_message_unref(m);
    // The flush runs even when building the message failed, and pushes anything queued out now
    // rather than at the next dispatch.
    sd_bus_flush(bus_);
}

void SessionBus::dispatch() {
    // sd_bus_process returns more than 0 while it handled something, so the loop drains all that
    // is already buffered.
    while (!lost() && sd_bus_process(bus_, nullptr) > 0) {
    }
}

bool SessionBus::wait(std::uint64_t timeoutUs) {
    // A negative result from sd_bus_wait counts as false, like a connection lost during the wait.
    return sd_bus_wait(bus_, timeoutUs) >= 0 && !lost();
}

bool SessionBus::lost() const {
    // sd_bus_is_open answers more than 0 only while the connection is open.
    return !bus_ || sd_bus_is_open(bus_) <= 0;
}

} // namespace winsys::dbus
