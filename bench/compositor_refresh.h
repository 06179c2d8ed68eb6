// SPDX-License-Identifier: MIT
// compositor_refresh.h: list refresh and resize times over a Wayland compositor's backend, at
// chosen window counts; the KWin and GNOME benches are this over their backends.
//
//   PROGRAM [--x11 TESTCLIENT] WAYLAND_TESTWINDOW COUNT...   (inside the compositor's session)
//
// For each count, adds Wayland-native windows up to it (with --x11, every second one an XWayland
// window made by testclient), then prints the median and the range of 21 refreshes through the
// list's own filter, the round trips of one refresh, and the median of 11 resizes that wait
// until the compositor reads the new frame back.
#pragma once

#include "tests/support/headless_form.h"
#include "tests/support/helper_process.h"
#include "winsys/winsys.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace detail {

inline double millisecondsOf(const std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace detail

// The whole bench over Backend (a compositor's backend with open(), roundTrips() and
// unsettled()); program names it in its messages.
template <class Backend> int compositorRefresh(const char* program, int argc, char** argv) {
    int first = 1;
    const char* testclient = nullptr;
    if (argc > 2 && std::strcmp(argv[1], "--x11") == 0) {
        testclient = argv[2];
        first = 3;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: %s [--x11 TESTCLIENT] WAYLAND_TESTWINDOW COUNT...\n", program);
        return 2;
    }
    std::string error;
    auto opened = Backend::open(&error);
    if (!opened) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    auto& backend = static_cast<Backend&>(winsys::install(std::move(opened)));
    testsupport::HelperProcess windows(argv[first]);
    // The list as the form builds it, drawn by no toolkit.
    testsupport::HeadlessWidgets widgets;
    installWidgetSet(&widgets);
    THauptform form;
    std::unique_ptr<testsupport::HelperProcess> x11;
    if (testclient) x11 = std::make_unique<testsupport::HelperProcess>(testclient);
    int made = 0;
    for (int a = first + 1; a < argc; ++a) {
        const int count = std::atoi(argv[a]);
        for (; made < count; ++made) {
            const std::string title = "bench%20" + std::to_string(made);
            if (x11 && made % 2 == 1)
                x11->ok("create name=" + title + " class=bench w=200 h=120");
            else
                windows.ok("create title=" + title + " appid=bench w=200 h=120");
        }
        if (x11) x11->ok("settle");
        // Until the compositor manages every one of them.
        for (int wait = 0; wait < 1000; ++wait) {
            ListeAuffrischen();
            if (form.Fensterliste.count() >= count) break;
        }

        std::vector<double> times;
        std::size_t listed = 0;
        std::uint64_t trips = 0;
        for (int i = 0; i < 21; ++i) {
            const auto before = backend.roundTrips();
            const auto start = std::chrono::steady_clock::now();
            ListeAuffrischen();
            times.push_back(detail::millisecondsOf(std::chrono::steady_clock::now() - start));
            listed = static_cast<std::size_t>(form.Fensterliste.count());
            trips = backend.roundTrips() - before;
        }

        const winsys::Handle target = winsys::FindWindowA(nullptr, "bench 0");
        winsys::Rect r;
        winsys::GetWindowRect(target, &r);
        std::vector<double> resizes;
        for (int i = 0; i < 11; ++i) {
            const int width = 300 + 10 * (i % 2);
            const auto start = std::chrono::steady_clock::now();
            winsys::MoveWindow(target, r.Left, r.Top, width, 250, true);
            resizes.push_back(detail::millisecondsOf(std::chrono::steady_clock::now() - start));
        }
        std::printf("%s windows %d listed %zu refresh_median_ms %.2f refresh_min_ms %.2f "
                    "refresh_max_ms %.2f round_trips %llu resize_median_ms %.2f unsettled %llu\n",
                    x11 ? "wayland+xwayland" : "wayland", count, listed, detail::median(times),
                    *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()),
                    static_cast<unsigned long long>(trips), detail::median(resizes),
                    static_cast<unsigned long long>(backend.unsettled()));
        std::fflush(stdout);
    }
    winsys::install(nullptr);
    return 0;
}

} // namespace bench
