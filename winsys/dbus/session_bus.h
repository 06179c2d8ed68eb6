// SPDX-License-Identifier: MIT
// session_bus.h: one session-bus connection for a backend: the owners of the names it talks to
// followed, calls with deadlines, and one rule for a lost connection.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace winsys::dbus {

// A method call's reply, released with it; empty when the call failed.
class Reply {
public:
    Reply() = default;
    explicit Reply(sd_bus_message* m) : m_(m) {}
    // A call answered with the D-Bus error of that name.
    static Reply refused(std::string errorName) {
        Reply r;
        r.error_ = std::move(errorName);
        return r;
    }
    ~Reply();
    Reply(Reply&& other) noexcept : m_(other.m_), error_(std::move(other.error_)) {
        other.m_ = nullptr;
    }
    Reply& operator=(Reply&& other) noexcept;
    explicit operator bool() const { return m_ != nullptr; }
    sd_bus_message* get() const { return m_; }
    // The reply's one string argument; false when it has none.
    bool readString(std::string& out) const;
    // The D-Bus error the peer answered with; empty for a value, and for a call that had no
    // answer at all (timed out, or never sent).
    const std::string& error() const { return error_; }

private:
    sd_bus_message* m_ = nullptr;
    std::string error_;
};

// Microseconds on the clock deadlines are measured by.
std::uint64_t nowUs();
// "what: why" for an sd-bus call that failed with r (a negative errno).
std::string failed(const char* what, int r);

// The session bus, as one backend uses it. Nothing here blocks past the deadline it is given.
class SessionBus {
public:
    // Connects to the session bus. On failure returns null and, when error is given, a
    // sentence saying why.
    static std::unique_ptr<SessionBus> open(std::string* error);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Keeps owner(name) current from the bus daemon's NameOwnerChanged signals, starting from
    // what GetNameOwner answers now. False (with error) when the bus refused the watch.
    bool follow(const char* name, std::string* error);
    // The unique name that owns a followed name as last heard; empty while it has none.
    const std::string& owner(const char* name) const;
    // Counts every change of a followed name's owner, so a caller can tell that it must look
    // again.
    std::uint64_t ownerChanges() const { return ownerChanges_; }
    // Asks the bus daemon afresh who owns name; empty for none or no answer. Also updates
    // owner(name) when the name is followed.
    std::string askOwner(const char* name, std::uint64_t timeoutUs);

    // A method call that waits at most timeoutUs for its reply; empty on any failure.
    // types and the arguments after it are sd_bus_message_append's.
    Reply call(const char* destination, const char* path, const char* interface, const char* member,
               std::uint64_t timeoutUs, const char* types, ...);
    Reply callv(const char* destination, const char* path, const char* interface,
                const char* member, std::uint64_t timeoutUs, const char* types, va_list args);
    // A method call whose reply nobody waits for; sent at once.
    void send(const char* destination, const char* path, const char* interface, const char* member,
              const char* types, ...);
    // Handles what the bus has sent without blocking: signals, calls to our objects.
    void dispatch();
    // Handles what arrives until done() holds or the deadline (nowUs()) has passed; false
    // when done() did not come to hold. Counts as one round trip when it had to wait.
    template <class Done> bool waitUntil(std::uint64_t deadlineUs, Done done) {
        for (bool waited = false;; waited = true) {
            dispatch();
            if (done()) return true;
            const std::uint64_t now = nowUs();
            if (!waited) ++roundTrips_;
            if (now >= deadlineUs || lost() || !wait(deadlineUs - now)) return false;
        }
    }

    // True once the connection to the bus has gone (the bus daemon ended or closed it). This
    // is the one rule for a lost connection: whatever the call or error, the bus's own state.
    bool lost() const;
    // Blocking waits since open: each call that waited for a reply, each waitUntil that waited.
    std::uint64_t roundTrips() const { return roundTrips_; }
    // Our connection's unique name.
    const std::string& uniqueName() const { return unique_; }
    // For registering objects of our own (sd_bus_add_object).
    sd_bus* raw() const { return bus_; }

private:
    SessionBus() = default;
    friend struct SessionBusCallbacks;
    bool wait(std::uint64_t timeoutUs);

    sd_bus* bus_ = nullptr;
    std::string unique_;
    struct Followed {
        sd_bus_slot* match = nullptr;
        std::string owner;
    };
    std::map<std::string, Followed, std::less<>> followed_;
    std::uint64_t ownerChanges_ = 0;
    std::uint64_t roundTrips_ = 0;
};

} // namespace winsys::dbus
