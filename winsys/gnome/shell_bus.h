// SPDX-License-Identifier: MIT
// shell_bus.h: the session-bus connection to the utility's own GNOME Shell extension.
#pragma once

#include "winsys/dbus/session_bus.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace winsys::gnome {

// The extension's bus name, object and interface, as the extension exports them.
inline constexpr char kBusName[] = "io.github.tolvarinsketta.Shell";
inline constexpr char kObjectPath[] = "/io/github/tolvarinsketta/Shell";
inline constexpr char kInterface[] = "io.github.tolvarinsketta.Shell1";
// The shell's own name; the extension runs inside the shell and owns its name on the shell's
// own connection.
inline constexpr char kShellName[] = "org.gnome.Shell";
// The extension's UUID, which the user enables it by.
inline constexpr char kExtensionUuid[] = "tolvarinsketta@tolvarinsketta.github.io";

// One blocking call per operation; every answer is one JSON text. The owner of the extension's
// name is followed: GNOME disables the extension while the screen is locked (and the user may
// disable, enable or update it), so the name comes and goes, and the next call after it is back
// is answered again. The name is believed only while its owner is the connection that owns
// org.gnome.Shell: another program that takes it is never asked.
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
        absent,    // the shell is there, its extension's name has no owner
        squatted,  // another connection than the shell's owns the extension's name
    };
    Reach reach() const { return reach_; }
    // Blocking calls made since open.
    std::uint64_t roundTrips() const { return bus_->roundTrips(); }

private:
    explicit ShellBus(std::unique_ptr<dbus::SessionBus> bus) : bus_(std::move(bus)) {}
    // After any change of either name's owner, asks the bus daemon for both again and judges.
    void check();
    // Compares the two names' owners as last heard; sets reach_ and extension_.
    void judge();
    std::optional<std::string> call(const char* member, std::uint64_t timeoutUs, const char* types,
                                    ...);

    std::unique_ptr<dbus::SessionBus> bus_;
    std::uint64_t checkedAt_ = 0; // bus_->ownerChanges() when the owners were last compared
    std::string extension_;       // the shell's connection, while the name may be believed
    Reach reach_ = Reach::answering;
};

} // namespace winsys::gnome
