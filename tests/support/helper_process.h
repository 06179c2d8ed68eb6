// SPDX-License-Identifier: MIT
// helper_process.h: a helper program that owns test windows, spoken to one line at a time.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// The helper reads one command a line on stdin and answers each with one line on stdout,
// "ok ..." or "error ...". Its windows die with it. Every answer is awaited against a
// deadline, so a helper that hangs fails the test instead of stopping it.
class HelperProcess {
public:
    struct Options {
        // Environment variables the helper must not see (e.g. WAYLAND_DISPLAY, so that a
        // Qt helper takes the X11 display).
        std::vector<std::string> unset;
        // How long an answer may take: a bound against a hang only, above the minute that
        // testclient's settle gives a window manager starved by what runs beside it.
        std::chrono::milliseconds answerWithin{std::chrono::seconds(120)};
    };

    explicit HelperProcess(const std::string& program);
    HelperProcess(const std::string& program, Options options);
    // Asks the helper to quit and waits (bounded) for it; kills it if it does not go.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Sends one command and returns its answer line; "" when the helper has gone or did not
    // answer in time (it then counts as gone: a late answer would belong to no question).
    std::string ask(const std::string& command);
    std::string ask(const std::string& command, std::chrono::milliseconds within);
    // Sends a command that must succeed and returns the numbers after "ok"; throws otherwise.
    std::vector<unsigned long> ok(const std::string& command);
    std::vector<unsigned long> ok(const std::string& command, std::chrono::milliseconds within);

    pid_t pid() const { return pid_; }
    // Stops the helper (SIGSTOP): it answers nobody, neither us nor its window system.
    void hang();
    bool hung() const { return hung_; }
    // Kills the helper at once and reaps it; its windows go with it.
    void kill();

private:
    std::string program_;
    std::chrono::milliseconds answerWithin_;
    pid_t pid_ = -1;
    int socket_ = -1;
    bool hung_ = false;
    bool lost_ = false;
    std::string pending_;
};

} // namespace testsupport
