// SPDX-License-Identifier: MIT
// kwin_refresh.cpp: list refresh and resize times over the KWin backend, at chosen window counts.
//
//   bench_kwin_refresh [--x11 TESTCLIENT] WAYLAND_TESTWINDOW COUNT...   (inside tools/kwin-session)
#include "compositor_refresh.h"
#include "winsys/kwin/kwin_backend.h"

int main(int argc, char** argv) {
    return bench::compositorRefresh<winsys::kwin::KWinBackend>("bench_kwin_refresh", argc, argv);
}
