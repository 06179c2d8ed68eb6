// SPDX-License-Identifier: MIT
// i3_refresh.cpp: list refresh and tiled-window resize over the i3 backend, at chosen counts.
//
//   bench_i3_refresh COUNT...   (inside tools/xdesktop i3)
//
// For each count, adds windows up to it (every other one floating, the rest tiled), then prints
// the median and range of 21 list refreshes of the real form (drawn by no toolkit), the X and
// IPC round trips of one refresh, and the median of 11 resizes of a tiled window (made tiled
// again before each), with whether every one came out at the exact frame, top-left kept.
#include "refresh_figures.h"
#include "tests/support/headless_form.h"
#include "tests/support/i3_desktop.h"
#include "tests/support/x11_client.h"
#include "ui/Unit1.h"
#include "winsys/i3/i3_backend.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_i3_refresh COUNT...\n");
        return 2;
    }
    auto* backend = bench::installBackend<winsys::i3::I3Backend>("bench_i3_refresh");
    if (!backend) return 1;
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

        std::uint64_t x0 = 0, i0 = 0, xTrips = 0, ipcTrips = 0;
        const bench::Refreshes refreshes = bench::timeRefreshes(
            form,
            [&] {
                x0 = backend->x11().roundTrips();
                i0 = backend->ipcRoundTrips();
            },
            [&] {
                xTrips = backend->x11().roundTrips() - x0;
                ipcTrips = backend->ipcRoundTrips() - i0;
            });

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
            resizes.push_back(bench::millisecondsOf(std::chrono::steady_clock::now() - start));
            if (server.outer(target) == winsys::Rect{r.Left, r.Top, r.Left + width, r.Top + height})
                ++exact;
        }
        std::printf("%s x_round_trips %llu ipc_round_trips %llu tiled_resize_median_ms %.2f "
                    "exact %d/11\n",
                    bench::refreshFigures(count, refreshes).c_str(),
                    static_cast<unsigned long long>(xTrips),
                    static_cast<unsigned long long>(ipcTrips), bench::median(resizes), exact);
        std::fflush(stdout);
    }
    winsys::install(nullptr);
    return 0;
}
