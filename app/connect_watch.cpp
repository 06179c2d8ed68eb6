// SPDX-License-Identifier: MIT
// connect_watch.cpp: the fault handler: polls of our own connection, then write and _exit, all of
// them safe in a signal handler.
#include "connect_watch.h"

#include <csignal>
#include <poll.h>
#include <unistd.h>

namespace {

volatile int watchedFd = -1;
struct sigaction previousSegv {};
struct sigaction previousBus {};

} // namespace

// A dying server's sockets close one after another, so ours may still be open at the moment Qt
// trips over its own closed one.
bool displayGone(int fd) {
    for (int waited = 0; fd >= 0 && waited < 2000; waited += 50) {
        pollfd p{fd, POLLRDHUP, 0};
        // POLLRDHUP: the server closed its end, even while unread events are still queued.
        if (poll(&p, 1, 50) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
    }
    return false;
}

namespace {

void onFault(int) {
    if (displayGone(watchedFd)) {
        static const char message[] =
            "tolvarinsketta: the X server went away while the program was starting.\n";
        (void)!write(STDERR_FILENO, message, sizeof message - 1);
        _exit(1);
    }
    // The handler was installed to run once (SA_RESETHAND): returning repeats the fault,
    // which now ends the process as it would have without us.
}

} // namespace

ConnectWatch::ConnectWatch(int fd) {
    watchedFd = fd;
    if (fd < 0) return;
    struct sigaction action {};
    action.sa_handler = onFault;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previousSegv);
    sigaction(SIGBUS, &action, &previousBus);
}

ConnectWatch::~ConnectWatch() {
    if (watchedFd < 0) return;
    sigaction(SIGSEGV, &previousSegv, nullptr);
    sigaction(SIGBUS, &previousBus, nullptr);
    watchedFd = -1;
}
