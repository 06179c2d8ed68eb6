// SPDX-License-Identifier: MIT
// inproc.cpp: in-process figures with Google Benchmark: a refresh, the real list refresh, and one
// resize.
//
// Runs on the desktop in $DISPLAY. BENCH_RESIZE_WINDOW names the window BM_MoveWindow
// resizes (skipped without it). The counters say, per iteration: round trips to the
// server, windows listed, and MoveWindow waits that gave up.
#include "tests/support/headless_form.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

winsys::x11::X11Backend* backend = nullptr;
THauptform* form = nullptr;
QtWidgetSet* qtWidgets = nullptr;
testsupport::HeadlessWidgets headless;

// Every benchmark sets all three counters, as the CSV report needs.
void counters(benchmark::State& state, double roundTrips, double listed, double unsettled) {
    for (auto [name, total] : {std::pair{"round_trips", roundTrips}, std::pair{"listed", listed},
                               std::pair{"unsettled", unsettled}})
        state.counters[name] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
}

// The list's own refresh over a form whose controls draw nothing, or are drawn by Qt.
void refreshes(benchmark::State& state, WidgetSet& widgets) {
    installWidgetSet(&widgets);
    THauptform owned;
    form = &owned;
    const auto before = backend->roundTrips();
    std::size_t listed = 0;
    for (auto _ : state) {
        ListeAuffrischen();
        listed += static_cast<std::size_t>(form->Fensterliste.count());
    }
    counters(state, static_cast<double>(backend->roundTrips() - before),
             static_cast<double>(listed), 0);
    form = nullptr;
}

void BM_Refresh(benchmark::State& state) {
    refreshes(state, headless);
}

void BM_ListeAuffrischen(benchmark::State& state) {
    refreshes(state, *qtWidgets);
}

// One resize until settled, alternating between two sizes so every call changes something.
void BM_MoveWindow(benchmark::State& state) {
    const char* id = std::getenv("BENCH_RESIZE_WINDOW");
    if (!id) {
        state.SkipWithError("BENCH_RESIZE_WINDOW is not set");
        return;
    }
    const auto window = static_cast<winsys::Handle>(std::strtoul(id, nullptr, 0));
    winsys::Rect r;
    if (!winsys::GetWindowRect(window, &r)) {
        state.SkipWithError("the resize window is gone");
        return;
    }
    const auto before = backend->roundTrips();
    const auto unsettled = backend->unsettled();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        winsys::MoveWindow(window, r.Left, r.Top, wide ? 420 : 400, wide ? 320 : 300, true);
    }
    counters(state, static_cast<double>(backend->roundTrips() - before), 0,
             static_cast<double>(backend->unsettled() - unsettled));
}

} // namespace

BENCHMARK(BM_Refresh)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListeAuffrischen)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveWindow)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    std::string error;
    auto opened = winsys::x11::X11Backend::open(nullptr, &error);
    if (!opened) {
        std::fprintf(stderr, "bench_inproc: %s\n", error.c_str());
        return 1;
    }
    backend = static_cast<winsys::x11::X11Backend*>(&winsys::install(std::move(opened)));
    QApplication application(argc, argv);
    // The forms are never shown: the list only needs to exist.
    QtWidgetSet widgets;
    qtWidgets = &widgets;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
