// SPDX-License-Identifier: MIT
// unix_socket.cpp: connecting, the peer's uid, and reads and writes with a deadline.
#include "unix_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace winsys::unixsock {

namespace {

// Bytes read per step of readGrowing(): the buffer is never more than this ahead of the data.
constexpr std::size_t kChunk = 64u << 10;

int remainingMs(Deadline deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// Waits for the socket to be ready for events; false on the deadline, a hang-up or an error.
bool await(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        return (p.revents & events) != 0;
    }
}

// Moves size bytes by calls of step(bytes done, bytes left), which answers as send() and
// recv() do, waiting for events whenever the socket is not ready; false once a step fails or
// moves nothing, or at the deadline.
template <class Step>
bool transfer(int fd, std::size_t size, short events, Deadline deadline, Step step) {
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = step(done, size - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && await(fd, events, deadline))
            continue;
        else
            return false;
    }
    return true;
}

} // namespace

Socket::~Socket() {
    close();
}

Socket::Socket(Socket&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), peerUid_(other.peerUid_) {}

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        peerUid_ = other.peerUid_;
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Socket::connect(const std::string& path, WhyNot why) {
    using Code = Reason::Code;
    close();
    path_ = path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path ||
        path.find('\0') != std::string::npos) {
        why.say(Code::socketRefused, "The IPC socket path is empty or too long.");
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why.say(Code::notOpened,
                std::string("No socket for the IPC: ") + std::strerror(errno) + ".");
        return false;
    }
    // A local connect completes at once or fails at once; it does not block.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        why.say(Code::socketRefused,
                "Nothing answers on " + path + ": " + std::strerror(errno) + ".");
        ::close(fd);
        return false;
    }
    // The compositor runs as the user (or as root); a socket another user listens on is no
    // one's to believe about this user's windows.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        why.say(Code::peerOfAnotherUser,
                "The socket " + path + " does not say whose it is; it is not believed.");
        ::close(fd);
        return false;
    }
    peerUid_ = peer.uid;
    if (!trustedPeer(peer.uid, ::geteuid())) {
        why.say(Code::peerOfAnotherUser, "The socket " + path + " belongs to another user (uid " +
                                             std::to_string(peer.uid) +
                                             "), not to this one; it is not believed.");
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool Socket::reconnect(WhyNot why) {
    if (path_.empty()) {
        why.say(Reason::Code::notThisSession, "No IPC socket was named.");
        return false;
    }
    const std::string path = path_;
    return connect(path, why);
}

bool Socket::send(std::string_view bytes, Deadline deadline) {
    const char* data = bytes.data();
    if (!transfer(fd_, bytes.size(), POLLOUT, deadline, [&](std::size_t at, std::size_t left) {
            return ::send(fd_, data + at, left, MSG_NOSIGNAL);
        }))
        close();
    return fd_ >= 0;
}

bool Socket::readExact(char* data, std::size_t size, Deadline deadline) {
    // A read of 0 bytes is the peer's hang-up.
    if (!transfer(fd_, size, POLLIN, deadline, [&](std::size_t at, std::size_t left) {
            return ::recv(fd_, data + at, left, 0);
        }))
        close();
    return fd_ >= 0;
}

bool Socket::readable(Deadline deadline) {
    if (fd_ < 0) return false;
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        // POLLHUP and POLLERR come without being asked for; a read then fails and closes.
        return n > 0;
    }
}

bool Socket::readGrowing(std::string& out, std::size_t length, Deadline deadline) {
    out.clear();
    if (length > kMaxMessage) {
        close();
        return false;
    }
    while (out.size() < length) {
        const std::size_t at = out.size();
        const std::size_t chunk = std::min(length - at, kChunk);
        out.resize(at + chunk);
        if (!readExact(out.data() + at, chunk, deadline)) {
            out.clear();
            return false;
        }
    }
    return true;
}

} // namespace winsys::unixsock
