// SPDX-License-Identifier: MIT
// refresh_figures.h: what the refresh benches measure alike: the backend opened, the list
// refreshed 21 times, a window resized 11 times, and the figures' line.
#pragma once

#include "ui/Unit1.h"
#include "winsys/winsys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

inline double millisecondsOf(const std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Opens Backend and installs it; null, once said on standard error, when it does not open.
template <class Backend> Backend* installBackend(const char* program) {
    std::string error;
    auto opened = Backend::open(&error);
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return nullptr;
    }
    return &static_cast<Backend&>(winsys::install(std::move(opened)));
}

struct Refreshes {
    std::vector<double> ms;
    std::size_t listed = 0; // entries in the list after them
};

// Times 21 refreshes of form's list; before() and after() run around each one, to count its
// round trips.
inline Refreshes timeRefreshes(const THauptform& form, const std::function<void()>& before,
                               const std::function<void()>& after) {
    Refreshes r;
    for (int i = 0; i < 21; ++i) {
        before();
        const auto start = std::chrono::steady_clock::now();
        ListeAuffrischen();
        r.ms.push_back(millisecondsOf(std::chrono::steady_clock::now() - start));
        r.listed = static_cast<std::size_t>(form.Fensterliste.count());
        after();
    }
    return r;
}

// Times 11 resizes of target to 300 or 310 by 250, its top-left kept.
inline std::vector<double> timeResizes(winsys::Handle target) {
    winsys::Rect r;
    winsys::GetWindowRect(target, &r);
    std::vector<double> ms;
    for (int i = 0; i < 11; ++i) {
        const int width = 300 + 10 * (i % 2);
        const auto start = std::chrono::steady_clock::now();
        winsys::MoveWindow(target, r.Left, r.Top, width, 250, true);
        ms.push_back(millisecondsOf(std::chrono::steady_clock::now() - start));
    }
    return ms;
}

// With BENCH_CLI naming tolvarinsketta-cli: " cli_list_median_ms M", the median of 11 runs of
// `tolvarinsketta-cli list` as a whole process (its output thrown away) on the same desktop;
// empty without it, or when a run fails.
inline std::string cliListFigure() {
    const char* cli = std::getenv("BENCH_CLI");
    if (!cli || !*cli) return {};
    std::vector<double> ms;
    for (int i = 0; i < 11; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* const args[] = {const_cast<char*>(cli), const_cast<char*>("list"), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 1;
        const bool ran = posix_spawn(&pid, cli, &actions, nullptr, args, environ) == 0 &&
                         waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
                         WEXITSTATUS(status) == 0;
        ms.push_back(millisecondsOf(std::chrono::steady_clock::now() - start));
        posix_spawn_file_actions_destroy(&actions);
        if (!ran) return {};
    }
    char figure[64];
    std::snprintf(figure, sizeof figure, " cli_list_median_ms %.2f", median(ms));
    return figure;
}

// "windows N listed N refresh_median_ms M refresh_min_ms M refresh_max_ms M": how every
// refresh bench's line starts.
inline std::string refreshFigures(int count, const Refreshes& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "windows %d listed %zu refresh_median_ms %.2f refresh_min_ms %.2f "
                  "refresh_max_ms %.2f",
                  count, r.listed, median(r.ms), *std::min_element(r.ms.begin(), r.ms.end()),
                  *std::max_element(r.ms.begin(), r.ms.end()));
    return line;
}

} // namespace bench
