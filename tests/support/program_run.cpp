// SPDX-License-Identifier: MIT
// program_run.cpp: other programs as children of the test.
#include "tests/support/program_run.h"

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace testsupport {

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::function<bool()>& inChild) {
    // The argument vector is made before the fork: the child only calls what exec needs.
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // argv points into the strings of all, which stay alive in the child because fork copies the
    // address space.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    // execvp needs the terminating null pointer.
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork for " + program);
    if (pid == 0) {
        // Status 99 means inChild failed and 127 means exec failed. _exit skips the atexit
        // handlers and the stdio flushing the child copied from the parent.
        if (inChild && !inChild()) ::_exit(99);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

namespace {

// The pipe for an output that is kept: {read end, write end}; {-1, -1} for any other.
void openOutput(ProgramRun::Output how, int ends[2]) {
    // Ends stay -1 unless the output is kept, so the cleanup loops skip them.
    ends[0] = ends[1] = -1;
    if (how == ProgramRun::Output::kept && ::pipe(ends) != 0)
        throw std::runtime_error("no pipe for a program's output");
}

// In the child: the output as asked for, on descriptor fd.
bool placeOutput(ProgramRun::Output how, const int ends[2], int fd) {
    switch (how) {
    case ProgramRun::Output::kept:
        ::close(ends[0]);
        // The child closes its read end, so only the parent reads the pipe.
        return ::dup2(ends[1], fd) == fd;
    case ProgramRun::Output::dropped: {
        // A failed open or dup2 returns false, which ends the child with status 99.
        const int null = ::open("/dev/null", O_WRONLY);
        return null >= 0 && ::dup2(null, fd) == fd;
    }
    case ProgramRun::Output::inherited:
        return true;
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace

ProgramRun::ProgramRun(const std::string& program, Options options) {
    int out[2], err[2];
    openOutput(options.out, out);
    openOutput(options.err, err);
    try {
        // The lambda runs only in the child, on its copy of out, err and options.
        pid_ = startProgram(program, options.arguments, [&] {
            return placeOutput(options.out, out, STDOUT_FILENO) &&
                   placeOutput(options.err, err, STDERR_FILENO) &&
                   (!options.inChild || options.inChild());
        });
    } catch (...) {
        // When fork fails, all four pipe ends are closed before the exception goes on.
        for (int fd : {out[0], out[1], err[0], err[1]})
            if (fd >= 0) ::close(fd);
        throw;
    }
    // The parent drops its write ends so that a read reaches end of file once the child's copies
    // are closed.
    for (int fd : {out[1], err[1]})
        if (fd >= 0) ::close(fd);
    out_ = out[0];
    err_ = err[0];
    // A read never waits: what the program wrote is all there once it has ended.
    for (int fd : {out_, err_})
        if (fd >= 0) ::fcntl(fd, F_SETFL, O_NONBLOCK);
}

ProgramRun::~ProgramRun() {
    // A program still running is killed and reaped here, so no zombie remains.
    if (pid_ > 0) stop(SIGKILL);
    for (int fd : {out_, err_})
        if (fd >= 0) ::close(fd);
}

void ProgramRun::reap(int options) {
    // pid_ becomes -1 only when waitpid returns the child. With WNOHANG a running child returns 0,
    // which keeps pid_ and status_ as they were.
    if (pid_ > 0 && ::waitpid(pid_, &status_, options) == pid_) pid_ = -1;
}

bool ProgramRun::running() {
    reap(WNOHANG);
    return pid_ > 0;
}

bool ProgramRun::endsWithin(std::chrono::seconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    // Reaps before the first check, so a program that has already ended returns true without
    // sleeping. Each 10 ms round drains the pipes so the child never blocks on a full one.
    for (reap(WNOHANG); pid_ > 0; reap(WNOHANG)) {
        drain();
        // Past the deadline the program is killed and reaped, so status_ holds the kill status.
        if (std::chrono::steady_clock::now() > deadline) {
            stop(SIGKILL);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Collects what was written between the last round and the exit.
    drain();
    return true;
}

void ProgramRun::stop(int signal) {
    // An already reaped child is not signalled again.
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    // Options 0: blocks until the child has ended.
    reap(0);
}

void ProgramRun::drain() {
    char buffer[65536];
    // read returns 0 at end of file and -1 on an empty non-blocking pipe; either ends the inner
    // loop.
    for (auto [fd, text] : {std::pair{out_, &outText_}, std::pair{err_, &errText_}}) {
        if (fd < 0) continue;
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            text->append(buffer, static_cast<std::size_t>(n));
    }
}

std::string ProgramRun::said() {
    drain();
    // std::exchange empties the buffer, so the next call returns only newer text.
    return std::exchange(errText_, std::string());
}

std::string ProgramRun::printed() {
    drain();
    return std::exchange(outText_, std::string());
}

} // namespace testsupport
