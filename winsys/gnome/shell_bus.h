// SPDX-License-Identifier: MIT
// shell_bus.h: the session-bus connection to the utility's own GNOME Shell extension.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct sd_bus;
struct sd_bus_slot;

namespace winsys::gnome {

// The extension's bus name, object and interface, as the extension exports them.
inline constexpr char kBusName[] = "io.github.tolvarinsketta.Shell";
inline constexpr char kObjectPath[] = "/io/github/tolvarinsketta/Shell";
inline constexpr char kInterface[] = "io.github.tolvarinsketta.Shell1";
// The extension's UUID, which the user enables it by.
inline constexpr char kExtensionUuid[] = "tolvarinsketta@tolvarinsketta.github.io";

// One blocking call per operation; every answer is one JSON text. Calls go to the connection
// that owned the name when the bus was opened, so another program taking the name later is
// never asked.
class ShellBus {
public:
    // Connects to the session bus and finds the extension there. On failure returns null
    // and, when error is given, a sentence saying why.
    static std::unique_ptr<ShellBus> open(std::string* error);
    ~ShellBus();
    ShellBus(const ShellBus&) = delete;
    ShellBus& operator=(const ShellBus&) = delete;

    // The snapshot as the extension wrote it; nullopt when it did not answer in time.
    std::optional<std::string> list(int timeoutMs);
    // Asks for the frame and waits until the extension has seen it settle or boundMs passed.
    std::optional<std::string> moveResize(std::uint64_t id, int x, int y, int width, int height,
                                          int boundMs);
    std::optional<std::string> activate(std::uint64_t id, int timeoutMs);

    // True once the extension has left the bus or the connection broke.
    bool gone() const { return gone_; }
    // Reads what the bus has sent without blocking (the name's owner leaving); returns !gone().
    bool poll();
    int fd() const;
    // Blocking calls made since open.
    std::uint64_t roundTrips() const { return roundTrips_; }

private:
    ShellBus() = default;
    friend struct ShellBusCallbacks;
    std::optional<std::string> call(const char* member, std::uint64_t timeoutUs, const char* types,
                                    ...);

    sd_bus* bus_ = nullptr;
    sd_bus_slot* ownerWatch_ = nullptr;
    std::string owner_; // the extension's unique connection name
    bool gone_ = false;
    std::uint64_t roundTrips_ = 0;
};

} // namespace winsys::gnome
