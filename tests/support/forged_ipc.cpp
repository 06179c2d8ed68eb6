// SPDX-License-Identifier: MIT
// forged_ipc.cpp: the forged i3/sway IPC peer, on a thread or in a child process of another user.
#include "forged_ipc.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Process-wide counter, so each instance in one process gets its own socket path.
std::atomic<int> sockets{0};

std::string freshPath() {
    return "/tmp/forged-ipc-" + std::to_string(::getpid()) + "-" + std::to_string(++sockets) +
           ".sock";
}

// A leftover file at path would make bind fail, so it is removed first; any failure aborts the
// process.
int listenAt(const std::string& path) {
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 4) != 0)
        std::abort();
    return fd;
}

// Loops over short reads; returns false as soon as recv reports end of stream (0) or an error.
bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::recv(fd, data, size, 0);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One request from fd: its type and payload; false once the peer has gone.
bool readRequest(int fd, std::uint32_t& type, std::string& payload) {
    // 14 bytes: the six-byte "i3-ipc" magic, which is not checked, then a length and a type, each
    // four bytes in host byte order.
    char header[14];
    std::uint32_t length = 0;
    if (!readAll(fd, header, sizeof header)) return false;
    std::memcpy(&length, header + 6, 4);
    std::memcpy(&type, header + 10, 4);
    payload.resize(length);
    return readAll(fd, payload.data(), length);
}

// One Wayfire request from fd: its JSON; false once the peer has gone.
bool readWayfireRequest(int fd, std::string& payload) {
    // Wayfire frames carry only a four-byte little-endian length; for example bytes 05 00 00 00
    // give 5.
    unsigned char header[4];
    if (!readAll(fd, reinterpret_cast<char*>(header), sizeof header)) return false;
    const std::uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) |
                                 (static_cast<std::uint32_t>(header[3]) << 24);
    payload.resize(length);
    return readAll(fd, payload.data(), length);
}

} // namespace

// The inverse of readWayfireRequest: the payload size as four little-endian bytes, then the JSON.
std::string wayfireFrame(const std::string& json) {
    std::string message(4, '\0');
    for (int i = 0; i < 4; ++i)
        message[i] = static_cast<char>((json.size() >> (8 * i)) & 0xFF);
    return message + json;
}

// Magic, length and type in host order, the layout readRequest reads back.
std::string ipcFrame(std::uint32_t type, const std::string& payload) {
    std::string message = "i3-ipc";
    const auto size = static_cast<std::uint32_t>(payload.size());
    message.append(reinterpret_cast<const char*>(&size), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    return message + payload;
}

ForgedIpc::ForgedIpc(Answer answer, bool raw)
    : path_(freshPath()), answer_(std::move(answer)), raw_(raw), listener_(listenAt(path_)) {
    // The server thread starts last, once the listener and the answer are set.
    thread_ = std::thread([this] { serve(); });
}

// Setting wayfireAnswer_ instead of answer_ is what makes serve use the Wayfire framing.
ForgedIpc::ForgedIpc(WayfireAnswer answer, bool raw)
    : path_(freshPath()), wayfireAnswer_(std::move(answer)), raw_(raw), listener_(listenAt(path_)) {
    thread_ = std::thread([this] { serve(); });
}

// serve sees stop_ within one 50 ms poll; only after the join is the listener closed and its path
// removed.
ForgedIpc::~ForgedIpc() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
}

// A copy taken under the lock, since serve appends from its own thread.
std::vector<std::pair<std::uint32_t, std::string>> ForgedIpc::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void ForgedIpc::serve() {
    std::vector<int> open;
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}};
        for (int fd : open)
            fds.push_back({fd, POLLIN, 0});
        // The 50 ms timeout keeps stop_ checked even when no peer writes; a timeout or an error
        // just loops again.
        if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
        if (fds[0].revents & POLLIN) open.push_back(::accept4(listener_, nullptr, nullptr, 0));
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // POLLHUP is included, so a peer that hung up gets read, fails, and has its descriptor
            // closed and dropped.
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            const int fd = fds[i].fd;
            std::uint32_t type = 0;
            std::string payload;
            if (wayfireAnswer_ ? !readWayfireRequest(fd, payload)
                               : !readRequest(fd, type, payload)) {
                ::close(fd);
                std::erase(open, fd);
                continue;
            }
            {
                std::lock_guard lock(mutex_);
                // Every request is recorded before it is answered; Wayfire requests keep type 0.
                requests_.emplace_back(type, payload);
            }
            std::optional<std::string> reply;
            if (wayfireAnswer_) {
                // Parsed without exceptions; a payload that is not an object, or has no string
                // "method", passes an empty method name.
                const auto request = nlohmann::json::parse(payload, nullptr, false);
                const auto method = request.is_object() ? request.find("method") : request.end();
                reply = wayfireAnswer_(method != request.end() && method->is_string()
                                           ? method->get<std::string>()
                                           : std::string());
                // With raw_ set, the answer's bytes are sent unframed.
                if (reply && !raw_) reply = wayfireFrame(*reply);
            } else {
                // An answer of nullopt sends nothing back for that request.
                reply = answer_(type);
                if (reply && !raw_) reply = ipcFrame(type, *reply);
            }
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process.
            if (reply) (void)!::send(fd, reply->data(), reply->size(), MSG_NOSIGNAL);
        }
    }
    for (int fd : open)
        ::close(fd);
}

ForeignIpc::ForeignIpc(uid_t uid) : path_(freshPath()) {
    child_ = ::fork();
    // Child: drops to uid, then serves forever, one connection at a time, until the destructor
    // kills it.
    if (child_ == 0) {
        // Only this thread lives in the child: async-signal-safe calls and plain socket work.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        // Named only once it listens, so that the parent's first connection is taken.
        const std::string part = path_ + ".part";
        const int listener = listenAt(part);
        // Any user may connect: the test's checking side runs as yet another one.
        if (::chmod(part.c_str(), 0777) != 0 || ::rename(part.c_str(), path_.c_str()) != 0)
            ::_exit(2);
        for (;;) {
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            std::uint32_t type = 0;
            std::string payload;
            // Type 7 gets a version object and every other type an empty JSON array, until the
            // peer closes.
            while (readRequest(fd, type, payload)) {
                const std::string reply =
                    ipcFrame(type, type == 7 ? R"({"human_readable":"4.22","major":4})" : "[]");
                (void)!::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }
    // Ready once the child's socket is there.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The parent polls every 5 ms for the renamed socket for up to 60 seconds, and returns anyway
    // when the deadline passes.
    struct stat st {};
    while (::stat(path_.c_str(), &st) != 0 && std::chrono::steady_clock::now() < deadline)
        ::usleep(5000);
}

// SIGKILL, because the child loops forever; waitpid reaps it, and the parent removes the socket
// file the child left.
ForeignIpc::~ForeignIpc() {
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
    ::unlink(path_.c_str());
}

} // namespace testsupport
