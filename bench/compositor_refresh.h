// SPDX-License-Identifier: MIT
// compositor_refresh.h: list refresh and resize times over a Wayland compositor's backend, at
// chosen window counts; the KWin and GNOME benches are this over their backends.
//
//   PROGRAM [--x11 TESTCLIENT] WAYLAND_TESTWINDOW COUNT...   (inside the compositor's session)
//
// For each count, adds Wayland-native windows up to it (with --x11, every second one an XWayland
// window made by testclient), then prints the median and the range of 21 refreshes through the
// list's own filter, the round trips of one refresh, and the median of 11 resizes that wait
// until the compositor reads the new frame back; with BENCH_CLI, tolvarinsketta-cli list's time
// as a process too.
#pragma once

#include "refresh_figures.h"
#include "tests/support/headless_form.h"
#include "tests/support/helper_process.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace bench {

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
    auto* backend = installBackend<Backend>(program);
    if (!backend) return 1;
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
                windows.ok("create name=" + title + " class=bench w=200 h=120");
        }
        if (x11) x11->ok("settle");
        // Until the compositor manages every one of them.
        for (int wait = 0; wait < 1000; ++wait) {
            ListeAuffrischen();
            if (form.Fensterliste.count() >= count) break;
        }

        std::uint64_t before = 0, trips = 0;
        const Refreshes refreshes = timeRefreshes(
            form, [&] { before = backend->roundTrips(); },
            [&] { trips = backend->roundTrips() - before; });
        const std::vector<double> resizes = timeResizes(winsys::FindWindowA(nullptr, "bench 0"));
        std::printf("%s %s round_trips %llu resize_median_ms %.2f unsettled %llu%s\n",
                    x11 ? "wayland+xwayland" : "wayland", refreshFigures(count, refreshes).c_str(),
                    static_cast<unsigned long long>(trips), median(resizes),
                    static_cast<unsigned long long>(backend->unsettled()), cliListFigure().c_str());
        std::fflush(stdout);
    }
    winsys::install(nullptr);
    return 0;
}

} // namespace bench
