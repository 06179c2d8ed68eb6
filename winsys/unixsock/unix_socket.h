// SPDX-License-Identifier: MIT
// unix_socket.h: one stream connection to a peer's Unix socket, below any message framing.
//
// What every socket backend needs before it can speak its protocol: a connection to a path,
// believed only when the process at the other end runs as this user or as root, and reads and
// writes that end at a deadline. A framing (i3's IPC, Wayfire's) is written on top: it sends
// its header and payload, reads its header with readExact() and its payload with
// readGrowing(), and closes the connection when what it read makes no sense. Any failure of a
// read or a write closes the connection itself: a stream broken off mid-message cannot be
// trusted again. reconnect() then opens the same path afresh, as a peer that restarted in place
// answers there again.
#pragma once

#include "winsys/reason.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace winsys::unixsock {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// The moment milliseconds from now.
inline Deadline deadlineIn(int milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

// The largest message readGrowing() takes. A compositor's tree of thousands of windows is a
// few megabytes; anything far beyond is no answer of a window manager's.
constexpr std::size_t kMaxMessage = 64u << 20;

// Whether a socket served by peer may be believed by a process running as self: the user's own
// sockets and root's, never another user's, also when self is root: what root read there, and
// moved windows by, would be that user's choice.
constexpr bool trustedPeer(uid_t peer, uid_t self) {
    return peer == self || peer == 0;
}

class Socket {
public:
    Socket() = default;
    ~Socket();
    Socket(Socket&& other) noexcept;
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Connects to the socket at path (closing any connection held before). False, and says why,
    // when the path cannot name a socket, nothing answers there, or the peer is neither this user
    // nor root (a root-window property or a variable can name any socket on the machine). The path
    // is kept for reconnect() either way.
    bool connect(const std::string& path, WhyNot why);
    // connect() to the path last given; false when there is none.
    bool reconnect(WhyNot why);
    void close();
    bool connected() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // The uid of the process that served the last connection made (-1 before any).
    uid_t peerUid() const { return peerUid_; }

    // Writes every byte before the deadline; false (and closed) when it could not.
    bool send(std::string_view bytes, Deadline deadline);
    // Reads exactly size bytes into data before the deadline; false (and closed) on a hang-up,
    // an error or the deadline.
    bool readExact(char* data, std::size_t size, Deadline deadline);
    // Reads a payload of length bytes into out (replacing what it held). The buffer grows as
    // the bytes arrive, never ahead of them, so a length a peer merely claims costs nothing.
    // False (out emptied, the connection closed) for a length beyond kMaxMessage or as
    // readExact() fails.
    bool readGrowing(std::string& out, std::size_t length, Deadline deadline);
    // Waits until bytes (or the peer's hang-up, which the next read then finds) are there to
    // be read; false at the deadline, at once for a deadline past, or without a connection.
    // For connections a peer writes to unasked, such as its events.
    bool readable(Deadline deadline);

private:
    std::string path_;
    int fd_ = -1;
    uid_t peerUid_ = static_cast<uid_t>(-1);
};

} // namespace winsys::unixsock
