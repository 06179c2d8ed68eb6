// SPDX-License-Identifier: MIT
// i3ipc.h: one connection to the IPC socket of i3 or sway: framed requests and replies with a
// deadline, the handshake and commands, on the shared socket layer (winsys/unixsock).
#pragma once

#include "winsys/unixsock/unix_socket.h"

#include <cstdint>
#include <string>

namespace winsys::i3ipc {

// The message types i3 and sway both answer. sway's own types (100 and up) are left out: i3
// never answers them, and a request without an answer costs its whole deadline.
enum class Message : std::uint32_t { RunCommand = 0, Subscribe = 2, GetTree = 4, GetVersion = 7 };

// The bit that marks a message as an event rather than a reply.
constexpr std::uint32_t kEventBit = 0x80000000u;

// Deeper than any tree i3 or sway builds (outputs, workspaces, nested splits); a reply nested
// further is no window manager's tree, and the bound keeps a walk's stack small.
constexpr int kMaxTreeDepth = 256;

// What get_version answers.
struct Version {
    std::string humanReadable;
    std::string variant; // "sway" from sway; empty from i3
};

class Ipc {
public:
    // Connects to the socket at path; false (and says why) when nothing answers or
    // the socket is neither this user's own nor root's (a root-window property or a variable
    // can name any).
    bool connect(const std::string& path, WhyNot why);
    // connect(), then get_version: false (and says why, naming peer, "i3" or
    // "sway") for a socket that does not answer as that window manager's IPC does.
    bool handshake(const std::string& path, const char* peer, int timeoutMs, Version& version,
                   WhyNot why);
    // Runs a command (already naming its window by con_id); true when every part ran.
    bool command(const std::string& text, int timeoutMs);
    // Sends one request and reads its reply within timeoutMs. A failure or a late reply
    // closes the connection (its stream can no longer be trusted); the next call reconnects.
    bool call(Message type, const std::string& payload, std::string& reply, int timeoutMs);
    // Subscribes this connection to the events named (a JSON array such as ["window"]); true
    // when the window manager said it had. From then on the connection carries events, so it
    // is read with nextEvent() only.
    bool subscribe(const std::string& events, int timeoutMs);
    // Reads one event that starts within waitMs (none for 0: only one already there), its
    // bytes within readMs more; true once one was read. A message that is no event, or one cut
    // off, closes the connection.
    bool nextEvent(int waitMs, int readMs);
    // True after connect() succeeded and before a failure closed the connection.
    bool connected() const { return socket_.connected(); }
    const std::string& path() const { return socket_.path(); }
    // Requests sent that waited for a reply, successful or not.
    std::uint64_t roundTrips() const { return roundTrips_; }

private:
    unixsock::Socket socket_;
    std::uint64_t roundTrips_ = 0;
};

} // namespace winsys::i3ipc
