// SPDX-License-Identifier: MIT
// helper_process.cpp: starts a test helper program and speaks its line protocol.
#include "helper_process.h"

#include "escape.h"
#include "program_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

using Clock = std::chrono::steady_clock;

// Delegates with default Options: no variables unset and the two-minute answer deadline.
HelperProcess::HelperProcess(const std::string& program) : HelperProcess(program, Options{}) {}

HelperProcess::HelperProcess(const std::string& program, Options options)
    : program_(program), answerWithin_(options.answerWithin) {
    // A socket rather than pipes: a write to a helper that died fails with EPIPE
    // (MSG_NOSIGNAL) instead of killing the test with SIGPIPE.
    int ends[2];
    // Both ends are close-on-exec; dup2 clears that flag on its copies, so the helper keeps the
    // pair only as its stdin and stdout.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error(program + ": no socket pair");
    try {
        // The setup unsets each named variable and puts the second end on stdin and stdout,
        // reporting success only if both dup2 calls took.
        pid_ = startProgram(program, {}, [&] {
            for (const std::string& name : options.unset)
                ::unsetenv(name.c_str());
            return ::dup2(ends[1], STDIN_FILENO) == STDIN_FILENO &&
                   ::dup2(ends[1], STDOUT_FILENO) == STDOUT_FILENO;
        });
    } catch (...) {
        ::close(ends[0]);
        ::close(ends[1]);
        // A failed start closes both ends before rethrowing, so no descriptor is left open.
        throw;
    }
    ::close(ends[1]);
    // Only after our copy of the other end is closed can a read here see end of file once the
    // helper's copies are gone.
    socket_ = ends[0];
}

HelperProcess::~HelperProcess() {
    // A stopped helper cannot read "quit" and would use up the whole wait, so it is killed at
    // once.
    if (hung_) kill();
    if (pid_ > 0) {
        const char quit[] = "quit\n";
        (void)::send(socket_, quit, sizeof quit - 1, MSG_NOSIGNAL);
        ::shutdown(socket_, SHUT_WR); // end of input ends every helper too
        // 500 polls 20 ms apart bound the wait to about ten seconds.
        for (int i = 0; i < 500; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) kill();
    }
    if (socket_ >= 0) ::close(socket_);
}

std::string HelperProcess::ask(const std::string& command) {
    return ask(command, answerWithin_);
}

std::string HelperProcess::ask(const std::string& command, std::chrono::milliseconds within) {
    // Once lost, every later ask returns "" without touching the socket.
    if (lost_ || pid_ <= 0) return "";
    const std::string line = command + "\n";
    // Sends may be partial; EINTR retries, while any other failure or a zero-byte send marks the
    // helper lost.
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            lost_ = true;
            return "";
        }
        sent += static_cast<std::size_t>(n);
    }
    const auto deadline = Clock::now() + within;
    for (;;) {
        // A single read may bring more than one line, so each ask first takes the oldest line
        // already buffered in pending_.
        if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
            std::string answer = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return answer;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        pollfd p{socket_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(socket_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file or a read error means the helper has closed its end.
        if (n <= 0) break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    // Past the deadline or at end of file the helper counts as gone, so a late answer is never
    // taken for the reply to a later command.
    lost_ = true;
    return "";
}

std::vector<unsigned long> HelperProcess::ok(const std::string& command) {
    return ok(command, answerWithin_);
}

std::vector<unsigned long> HelperProcess::ok(const std::string& command,
                                             std::chrono::milliseconds within) {
    const std::string answer = ask(command, within);
    const auto numbers = okNumbers(answer);
    // An empty answer, from a lost helper, shows as "no answer" in the thrown message.
    if (!numbers)
        throw std::runtime_error(program_ + ": " + command + " -> " +
                                 (answer.empty() ? "no answer" : answer));
    return {numbers->begin(), numbers->end()};
}

void HelperProcess::hang() {
    // hung_ is set only when the signal was actually sent.
    if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0) hung_ = true;
}

// SIGKILL, then a blocking waitpid to reap; lost_ makes every later ask return "".
void HelperProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    hung_ = false;
    lost_ = true;
}

} // namespace testsupport
