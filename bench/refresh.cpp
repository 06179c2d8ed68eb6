// SPDX-License-Identifier: MIT
// refresh.cpp: one list refresh as a whole process: the real form over the X11 backend, drawn by
// no toolkit.
//
//   bench_refresh            refresh once, print nothing (for hyperfine)
//   bench_refresh --report   also print "listed N round_trips R" for that refresh
#include "tests/support/headless_form.h"
#include "ui/Unit1.h"
#include "winsys/x11/x11_backend.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool report = argc > 1 && std::strcmp(argv[1], "--report") == 0;
    std::string error;
    auto opened = winsys::x11::X11Backend::open(nullptr, &error);
    if (!opened) {
        std::fprintf(stderr, "bench_refresh: %s\n", error.c_str());
        return 1;
    }
    auto& backend = static_cast<winsys::x11::X11Backend&>(winsys::install(std::move(opened)));
    testsupport::HeadlessWidgets widgets;
    installWidgetSet(&widgets);
    const auto before = backend.roundTrips();
    // The creation handler refreshes the list once, with the real FensterAufzaehlen.
    THauptform form;
    if (report)
        std::printf("listed %d round_trips %llu\n", form.Fensterliste.count(),
                    static_cast<unsigned long long>(backend.roundTrips() - before));
    return 0;
}
