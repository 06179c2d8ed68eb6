// SPDX-License-Identifier: MIT
// shell_bus.h: the session-bus connection to the utility's own GNOME Shell extension.
#pragma once

#include "winsys/dbus/session_bus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace winsys::gnome {

// The extension's object and interface, on the shell's own connection.
inline constexpr char kObjectPath[] = "/io/github/tolvarinsketta/Shell";
inline constexpr char kInterface[] = "io.github.tolvarinsketta.Shell1";
// The name every program of the utility asks for (a place in its queue will do) before it
// calls: the extension answers no caller that has not. A sandbox's bus proxy grants its app
// no such name.
inline constexpr char kClientName[] = "io.github.tolvarinsketta.Client";
// The shell's own name; the extension runs inside the shell and exports its object on the
// shell's own connection, which is called by its unique name.
inline constexpr char kShellName[] = "org.gnome.Shell";
// The extension's UUID, which the user enables it by.
inline constexpr char kExtensionUuid[] = "tolvarinsketta@tolvarinsketta.github.io";

// One blocking call per operation; every answer is one JSON text. Each call goes to the
// connection that owns org.gnome.Shell, followed as it changes hands: no other program is
// ever asked, whatever names it holds. GNOME disables the extension while the screen is locked
// (and the user may disable, enable or update it), so its object comes and goes on that
// connection; a call while it is away says so, and the next call after it is back is answered
// again.
class ShellBus {
public:
    // Connects to the session bus and finds the extension there. On failure returns null
    // and, when error is given, a sentence saying why.
    static std::unique_ptr<ShellBus> open(std::string* error);

    // The snapshot as the extension wrote it; nullopt when it did not answer in time.
    std::optional<std::string> list(int timeoutMs);
    // Asks for the frame and waits until the extension has seen it settle or boundMs passed.
    std::optional<std::string> moveResize(std::uint64_t id, int x, int y, int width, int height,
                                          int boundMs);
    std::optional<std::string> activate(std::uint64_t id, int timeoutMs);

    // Where the extension stood at the last call.
    enum class Reach {
        answering, // asked (whether it answered in time or not)
        shellGone, // the shell is not on the bus, or the bus connection is lost
        absent,    // the shell is there, the extension's object is not
        refused,   // the extension refused this program (one in a sandbox, say)
    };
    Reach reach() const { return reach_; }
    // Blocking calls made since open.
    std::uint64_t roundTrips() const { return bus_->roundTrips(); }

private:
    explicit ShellBus(std::unique_ptr<dbus::SessionBus> bus) : bus_(std::move(bus)) {}
    // After a change of the shell's name's owner, or a lost connection, asks the bus daemon
    // afresh who owns it.
    void check();
    std::optional<std::string> call(const char* member, std::uint64_t timeoutUs, const char* types,
                                    ...);

    std::unique_ptr<dbus::SessionBus> bus_;
    std::uint64_t checkedAt_ = 0; // bus_->ownerChanges() when the owner was last asked for
    Reach reach_ = Reach::answering;
};

} // namespace winsys::gnome
