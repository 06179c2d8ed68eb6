// SPDX-License-Identifier: MIT
// script_files.cpp: the runtime directory checked, and script files made under unguessable names.
#include "script_files.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

int createScriptFile(const std::string& dir, std::string& path, std::string& name) {
    // Numbered across the process: KWin refuses a script whose name is still loaded, and a
    // stopped one stays loaded until KWin gets round to deleting it. The random part keeps
    // anyone from laying a file or a link where the next script will go.
    static std::atomic<std::uint64_t> sequence{0};
    std::uint64_t random[2] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    char tail[40];
    std::snprintf(tail, sizeof tail, "%016llx%016llx", static_cast<unsigned long long>(random[0]),
                  static_cast<unsigned long long>(random[1]));
    name = "tolvarinsketta-" + std::to_string(::getpid()) + "-" + std::to_string(++sequence) + "-" +
           tail;
    path = dir + "/" + name + ".js";
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace winsys::kwin
