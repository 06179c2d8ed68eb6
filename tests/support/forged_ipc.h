// SPDX-License-Identifier: MIT
// forged_ipc.h: a socket that speaks i3's and sway's IPC framing, or Wayfire's, and answers as a
// test tells it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// i3-ipc's frame around a payload: "i3-ipc", its length and its type.
std::string ipcFrame(std::uint32_t type, const std::string& payload);

// Wayfire's frame around a message: its length, 4 bytes little-endian.
std::string wayfireFrame(const std::string& json);

// Listens on a socket of its own in /tmp and answers every request on a thread, recording each.
class ForgedIpc {
public:
    // The answer to a request of this type: a payload, framed as a reply of that type, or with
    // raw set the very bytes to send; nullopt sends nothing.
    using Answer = std::function<std::optional<std::string>(std::uint32_t type)>;
    explicit ForgedIpc(Answer answer, bool raw = false);
    // Speaks Wayfire's framing instead: the answer to a request naming this method, framed, or
    // with raw set the very bytes to send. Requests are recorded as type 0 and their JSON.
    using WayfireAnswer = std::function<std::optional<std::string>(const std::string& method)>;
    explicit ForgedIpc(WayfireAnswer answer, bool raw = false);
    ~ForgedIpc();
    ForgedIpc(const ForgedIpc&) = delete;
    ForgedIpc& operator=(const ForgedIpc&) = delete;

    const std::string& path() const { return path_; }
    std::vector<std::pair<std::uint32_t, std::string>> requests();

private:
    void serve();

    std::string path_;
    Answer answer_;
    WayfireAnswer wayfireAnswer_; // set for Wayfire's framing
    bool raw_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::pair<std::uint32_t, std::string>> requests_;
};

// A forged peer in a child process running as another user (uid), answering get_version as
// i3 does; for checks of whose socket is believed. Needs root to change user.
class ForeignIpc {
public:
    explicit ForeignIpc(uid_t uid);
    ~ForeignIpc();
    ForeignIpc(const ForeignIpc&) = delete;
    ForeignIpc& operator=(const ForeignIpc&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    pid_t child_ = -1;
};

} // namespace testsupport
