// SPDX-License-Identifier: MIT
// i3_refresh.cpp: list refresh and tiled-window resize over the i3 backend, at chosen counts.
//
//   bench_i3_refresh COUNT...   (inside tools/xdesktop i3)
//
// For each count, adds windows up to it (every other one floating, the rest tiled), then prints
// the median and range of 21 list refreshes of the real form (drawn by no toolkit), the X and
// IPC round trips of one refresh, and the median of 11 resizes of a tiled window (made tiled
// again before each), with whether every one came out at the exact frame, top-left kept.
#include "tests/support/headless_form.h"
#include "tests/support/i3_desktop.h"
#include "tests/support/x11_client.h"
#include "ui/Unit1.h"
#include "winsys/i3/i3_backend.h"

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
        std::fprintf(stderr, "usage: bench_i3_refresh COUNT...\n");
        return 2;
    }
    std::string error;
    auto opened = winsys::i3::I3Backend::open(&error);
    if (!opened) {
        std::fprintf(stderr, "bench_i3_refresh: %s\n", error.c_str());
        return 1;
    }
    auto& backend = static_cast<winsys::i3::I3Backend&>(winsys::install(std::move(opened)));
    testsupport::HeadlessWidgets widgets;
    installWidgetSet(&widgets);
    THauptform form;
    x11test::Client client;
    x11test::Server server;
    i3test::I3Desktop i3;
    const winsys::Handle target = client.create("name=bench%20target class=bench w=300 h=200");
    int made = 1;
    for (int a = 1; a < argc; ++a) {
        const int count = std::atoi(argv[a]);
        std::vector<winsys::Handle> floating;
        for (; made < count; ++made) {
            const winsys::Handle w =
                client.create("name=bench%20" + std::to_string(made) + " class=bench w=200 h=120");
            if (made % 2) floating.push_back(w);
        }
        client.settle(120);
        for (std::size_t i = 0; i < floating.size(); ++i) {
            const int x = static_cast<int>(i % 10) * 140, y = static_cast<int>(i / 10 % 10) * 110;
            i3.place(floating[i], {x, y, x + 200, y + 120});
        }

        std::vector<double> times;
        std::size_t listed = 0;
        std::uint64_t xTrips = 0, ipcTrips = 0;
        for (int i = 0; i < 21; ++i) {
            const auto x0 = backend.x11().roundTrips(), i0 = backend.ipcRoundTrips();
            const auto start = std::chrono::steady_clock::now();
            ListeAuffrischen();
            times.push_back(millisecondsOf(std::chrono::steady_clock::now() - start));
            listed = static_cast<std::size_t>(form.Fensterliste.count());
            xTrips = backend.x11().roundTrips() - x0;
            ipcTrips = backend.ipcRoundTrips() - i0;
        }

        std::vector<double> resizes;
        int exact = 0;
        for (int i = 0; i < 11; ++i) {
            const std::int64_t con = i3.conOf(target);
            i3.run("[con_id=" + std::to_string(con) + "] floating disable");
            winsys::Rect r;
            winsys::GetWindowRect(target, &r);
            const int width = 640 + 10 * (i % 2), height = 480;
            const auto start = std::chrono::steady_clock::now();
            winsys::MoveWindow(target, r.Left, r.Top, width, height, true);
            resizes.push_back(millisecondsOf(std::chrono::steady_clock::now() - start));
            if (server.outer(target) == winsys::Rect{r.Left, r.Top, r.Left + width, r.Top + height})
                ++exact;
        }
        std::printf("windows %d listed %zu refresh_median_ms %.2f refresh_min_ms %.2f "
                    "refresh_max_ms %.2f x_round_trips %llu ipc_round_trips %llu "
                    "tiled_resize_median_ms %.2f exact %d/11\n",
                    count, listed, median(times), *std::min_element(times.begin(), times.end()),
                    *std::max_element(times.begin(), times.end()),
                    static_cast<unsigned long long>(xTrips),
                    static_cast<unsigned long long>(ipcTrips), median(resizes), exact);
        std::fflush(stdout);
    }
    winsys::install(nullptr);
    return 0;
}
