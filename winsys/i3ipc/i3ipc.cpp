// SPDX-License-Identifier: MIT
// i3ipc.cpp: the i3-ipc framing ("i3-ipc", u32 length, u32 type, payload) over a Unix socket.
#include "i3ipc.h"

#include "winsys/json/json_fields.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace winsys::i3ipc {

namespace {
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr std::size_t kHeader = sizeof kMagic + 8;
// A tree of thousands of windows is a few megabytes; anything far beyond is no reply of
// a window manager's. A reply's buffer grows as its bytes arrive, never ahead of them.
constexpr std::uint32_t kMaxReply = 64u << 20;
constexpr std::size_t kChunk = 64u << 10;

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the socket to be ready for events; false on timeout, hang-up or error.
bool await(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, remainingMs(deadline));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        return (p.revents & events) != 0;
    }
}

bool writeAll(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!await(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool readAll(int fd, char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0) {
            return false; // the window manager closed the connection
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!await(fd, POLLIN, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}
} // namespace

Ipc::~Ipc() {
    close();
}

void Ipc::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool Ipc::connect(const std::string& path, std::string* error) {
    close();
    path_ = path;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        if (error) *error = "The IPC socket path is empty or too long.";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error)
            *error = std::string("No socket for the window manager's IPC: ") +
                     std::strerror(errno) + ".";
        return false;
    }
    // A local connect completes at once or fails at once; it does not block.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (error) *error = "Nothing answers on " + path + ": " + std::strerror(errno) + ".";
        ::close(fd);
        return false;
    }
    // The window manager runs as the user; a socket another user listens on (which the root
    // window's I3_SOCKET_PATH, set by any X client, can name) is no one's to believe about this
    // user's windows. Root is the exception: it reaches every user's session anyway, as a test
    // harness does that runs the compositor as an unprivileged user.
    ucred peer{};
    socklen_t size = sizeof peer;
    const uid_t self = ::geteuid();
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        (peer.uid != self && self != 0)) {
        if (error)
            *error = "The socket " + path + " belongs to another user (uid " +
                     std::to_string(peer.uid) + "), not to this one; it is not believed.";
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool Ipc::call(Message type, const std::string& payload, std::string& reply, int timeoutMs) {
    if (fd_ < 0 && (path_.empty() || !connect(path_, nullptr))) return false;
    if (payload.size() > kMaxReply) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    ++roundTrips_;

    std::string message(kMagic, sizeof kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    const auto code = static_cast<std::uint32_t>(type);
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&code), 4);
    message += payload;
    char header[kHeader];
    if (!writeAll(fd_, message.data(), message.size(), deadline) ||
        !readAll(fd_, header, kHeader, deadline) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        close();
        return false;
    }
    std::uint32_t replyLength = 0, replyType = 0;
    std::memcpy(&replyLength, header + sizeof kMagic, 4);
    std::memcpy(&replyType, header + sizeof kMagic + 4, 4);
    // Only requests are sent and nothing is subscribed, so the next message is this reply.
    if (replyType != code || replyLength > kMaxReply) {
        close();
        return false;
    }
    reply.clear();
    while (reply.size() < replyLength) {
        const std::size_t at = reply.size();
        const std::size_t chunk = std::min<std::size_t>(replyLength - at, kChunk);
        reply.resize(at + chunk);
        if (!readAll(fd_, reply.data() + at, chunk, deadline)) {
            reply.clear();
            close();
            return false;
        }
    }
    return true;
}

bool Ipc::handshake(const std::string& path, const char* peer, int timeoutMs, Version& version,
                    std::string* error) {
    if (!connect(path, error)) return false;
    std::string reply;
    const auto answer = call(Message::GetVersion, "", reply, timeoutMs)
                            ? json::parse(reply)
                            : std::optional<json::Json>();
    const auto human = answer ? json::text(*answer, "human_readable") : std::nullopt;
    const auto variant = answer ? json::text(*answer, "variant") : std::nullopt;
    // A variant that is there but no text is no window manager's either.
    if (!human || (!variant && json::member(*answer, "variant"))) {
        if (error) *error = "The socket " + path + " does not answer as " + peer + "'s IPC does.";
        close();
        return false;
    }
    version.humanReadable = *human;
    version.variant = variant.value_or("");
    return true;
}

bool Ipc::command(const std::string& text, int timeoutMs) {
    std::string reply;
    if (!call(Message::RunCommand, text, reply, timeoutMs)) return false;
    const auto results = json::parse(reply);
    if (!results || !results->is_array() || results->empty()) return false;
    return std::all_of(results->begin(), results->end(), [](const json::Json& r) {
        return json::flag(r, "success").value_or(false);
    });
}

} // namespace winsys::i3ipc
