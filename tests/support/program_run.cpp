// SPDX-License-Identifier: MIT
// program_run.cpp: the real program as a child of the test.
#include "tests/support/program_run.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

ProgramRun::ProgramRun(const std::string& program) {
    int err[2];
    if (::pipe(err) != 0) throw std::runtime_error("no pipe for the program's standard error");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    if (pid_ < 0) {
        ::close(err[0]);
        throw std::runtime_error("cannot fork for " + program);
    }
    err_ = err[0];
    // Read after the program has ended, what it wrote is all there; a read never waits.
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
}

ProgramRun::~ProgramRun() {
    if (pid_ > 0) stop(SIGKILL);
    if (err_ >= 0) ::close(err_);
}

void ProgramRun::reap(int options) {
    if (pid_ > 0 && ::waitpid(pid_, &status_, options) == pid_) pid_ = -1;
}

bool ProgramRun::endsWithin(std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (reap(WNOHANG); pid_ > 0; reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() > deadline) {
            stop(SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ProgramRun::stop(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    reap(0);
}

std::string ProgramRun::said() {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(err_, buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    return out;
}

} // namespace testsupport
