// SPDX-License-Identifier: MIT
// script_files.cpp: the runtime directory checked, script files made under unguessable names and
// removed even when the program is interrupted.
#include "script_files.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winsys::kwin {

bool privateDirectory(const std::string& dir, std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = "XDG_RUNTIME_DIR (" + dir + ") " + what;
        return false;
    };
    if (dir.empty() || dir.front() != '/') return fail("is no absolute path");
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail("is no directory");
    if (st.st_uid != ::geteuid())
        return fail("belongs to another user (uid " + std::to_string(st.st_uid) + ")");
    if ((st.st_mode & 077) != 0) return fail("is open to other users (it must be mode 0700)");
    return true;
}

std::string randomHex() {
    std::uint64_t random[2] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random[0]),
                  static_cast<unsigned long long>(random[1]));
    return text;
}

namespace {

// The script files that exist now, for a signal handler to remove: fixed storage, and a state
// per slot that the handler only reads (free, being written, ready).
constexpr int kSlots = 8;
enum SlotState : int { kFree, kWriting, kReady };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
Slot slots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[std::size(kSignals)];

// Async-signal-safe: unlink, sigaction and raise only. The disposition the program had comes
// back and the signal is raised again, so the program ends (or carries on) as it would have.
void removeAndRaise(int signal) {
    const int saved = errno;
    for (Slot& s : slots)
        if (s.state.load() == kReady) ::unlink(s.path);
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (kSignals[i] == signal) ::sigaction(signal, &before[i], nullptr);
    ::raise(signal);
    errno = saved;
}

// Put in place before each script file, unless it is there already: the program may have set
// a handler of its own since (which then runs after ours), or ignore the signal (which ends
// nothing, so it stays ignored). The signals wait meanwhile, so none finds a half-written
// disposition to go back to.
void installHandlers() {
    sigset_t ours, was;
    sigemptyset(&ours);
    for (int s : kSignals)
        sigaddset(&ours, s);
    ::pthread_sigmask(SIG_BLOCK, &ours, &was);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction now {};
        if (::sigaction(kSignals[i], nullptr, &now) != 0) continue;
        if (!(now.sa_flags & SA_SIGINFO) &&
            (now.sa_handler == removeAndRaise || now.sa_handler == SIG_IGN))
            continue;
        before[i] = now;
        struct sigaction mine {};
        mine.sa_handler = removeAndRaise;
        mine.sa_mask = ours;
        mine.sa_flags = SA_RESTART;
        ::sigaction(kSignals[i], &mine, nullptr);
    }
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
}

// The slot now holding path, or null when all are taken (the file then goes at removal only).
Slot* remember(const std::string& path) {
    if (path.size() >= PATH_MAX) return nullptr;
    for (Slot& s : slots) {
        int expected = kFree;
        if (!s.state.compare_exchange_strong(expected, kWriting)) continue;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        s.state.store(kReady);
        return &s;
    }
    return nullptr;
}

void forget(const std::string& path) {
    for (Slot& s : slots) {
        int expected = kReady;
        if (std::strcmp(s.path, path.c_str()) != 0 ||
            !s.state.compare_exchange_strong(expected, kWriting))
            continue;
        s.path[0] = '\0';
        s.state.store(kFree);
    }
}

} // namespace

int createScriptFile(const std::string& dir, std::string& path, std::string& name) {
    // Numbered across the process: KWin refuses a script whose name is still loaded, and a
    // stopped one stays loaded until KWin gets round to deleting it. The random part keeps
    // anyone from laying a file or a link where the next script will go.
    static std::atomic<std::uint64_t> sequence{0};
    const std::string tail = randomHex();
    if (tail.empty()) return -1;
    name = "tolvarinsketta-" + std::to_string(::getpid()) + "-" + std::to_string(++sequence) + "-" +
           tail;
    path = dir + "/" + name + ".js";
    installHandlers();
    // Remembered before it exists: a signal between the two must not leave it behind.
    remember(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) forget(path);
    return fd;
}

void removeScriptFile(const std::string& path) {
    ::unlink(path.c_str());
    forget(path);
}

} // namespace winsys::kwin
