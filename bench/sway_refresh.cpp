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
#include "refresh_figures.h"
#include "tests/support/headless_form.h"
#include "tests/support/sway_desktop.h"
#include "ui/Unit1.h"
#include "winsys/sway/sway_backend.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_sway_refresh COUNT...\n");
        return 2;
    }
    auto* backend = bench::installBackend<winsys::sway::SwayBackend>("bench_sway_refresh");
    if (!backend) return 1;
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

        std::uint64_t before = 0, trips = 0;
        const bench::Refreshes refreshes = bench::timeRefreshes(
            form, [&] { before = backend->roundTrips(); },
            [&] { trips = backend->roundTrips() - before; });
        const std::vector<double> resizes =
            bench::timeResizes(winsys::FindWindowA(nullptr, "bench target"));
        std::printf("%s round_trips %llu resize_median_ms %.2f unsettled %llu%s\n",
                    bench::refreshFigures(count, refreshes).c_str(),
                    static_cast<unsigned long long>(trips), bench::median(resizes),
                    static_cast<unsigned long long>(backend->unsettled()),
                    bench::cliListFigure().c_str());
        std::fflush(stdout);
    }
    desktop.clear();
    winsys::install(nullptr);
    return 0;
}
