// SPDX-License-Identifier: MIT
// sway_refresh.cpp: list refresh and resize times over the sway backend, at chosen window counts.
//
//   bench_sway_refresh COUNT...   (inside tools/sway-session)
//
// For each count, adds floating windows up to it (every other one Wayland-native, the rest
// XWayland; a tiled crowd of 100 leaves each too little room),
// then prints the median and range of 21 list refreshes of the real form (drawn by no toolkit),
// the IPC round trips of one refresh, and the median of 11 resizes of a floating window, each
// waiting until sway's tree reads the new frame back and it has held.
#include "tests/support/headless_form.h"
#include "tests/support/sway_desktop.h"
#include "ui/Unit1.h"
#include "winsys/sway/sway_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double millisecondsOf(const std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sway_refresh COUNT...\n");
        return 2;
    }
    std::string error;
    auto opened = winsys::sway::SwayBackend::open(&error);
    if (!opened) {
        std::fprintf(stderr, "bench_sway_refresh: %s\n", error.c_str());
        return 1;
    }
    auto& backend = static_cast<winsys::sway::SwayBackend&>(winsys::install(std::move(opened)));
    testsupport::HeadlessWidgets widgets;
    installWidgetSet(&widgets);
    THauptform form;
    swaytest::SwayDesktop desktop;
    // The resized window floats above the tiled crowd, as after a first resize.
    desktop.make(swaytest::Kind::Wayland, "bench target", "bench",
                 winsys::Rect{100, 100, 400, 300});
    int made = 1;
    for (int a = 1; a < argc; ++a) {
        const int count = std::atoi(argv[a]);
        for (; made < count; ++made)
            desktop.make(made % 2 ? swaytest::Kind::XWayland : swaytest::Kind::Wayland,
                         "bench " + std::to_string(made), "bench",
                         winsys::Rect{(made % 10) * 140, (made / 10 % 10) * 110,
                                      (made % 10) * 140 + 200, (made / 10 % 10) * 110 + 120});

        std::vector<double> times;
        std::size_t listed = 0;
        std::uint64_t trips = 0;
        for (int i = 0; i < 21; ++i) {
            const auto before = backend.roundTrips();
            const auto start = std::chrono::steady_clock::now();
            ListeAuffrischen();
            times.push_back(millisecondsOf(std::chrono::steady_clock::now() - start));
            listed = static_cast<std::size_t>(form.Fensterliste.count());
            trips = backend.roundTrips() - before;
        }

        const winsys::Handle target = winsys::FindWindowA(nullptr, "bench target");
        winsys::Rect r;
        winsys::GetWindowRect(target, &r);
        std::vector<double> resizes;
        for (int i = 0; i < 11; ++i) {
            const int width = 300 + 10 * (i % 2);
            const auto start = std::chrono::steady_clock::now();
            winsys::MoveWindow(target, r.Left, r.Top, width, 250, true);
            resizes.push_back(millisecondsOf(std::chrono::steady_clock::now() - start));
        }
        std::printf("windows %d listed %zu refresh_median_ms %.2f refresh_min_ms %.2f "
                    "refresh_max_ms %.2f round_trips %llu resize_median_ms %.2f unsettled %llu\n",
                    count, listed, median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()),
                    static_cast<unsigned long long>(trips), median(resizes),
                    static_cast<unsigned long long>(backend.unsettled()));
        std::fflush(stdout);
    }
    desktop.clear();
    winsys::install(nullptr);
    return 0;
}
