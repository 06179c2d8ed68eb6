// SPDX-License-Identifier: MIT
// gnome_refresh.cpp: list refresh and resize times over the GNOME backend, at chosen window counts.
//
//   bench_gnome_refresh [--x11 TESTCLIENT] WAYLAND_TESTWINDOW COUNT...   (inside
//   tools/gnome-session)
#include "compositor_refresh.h"
#include "winsys/gnome/gnome_backend.h"

int main(int argc, char** argv) {
    return bench::compositorRefresh<winsys::gnome::GnomeBackend>("bench_gnome_refresh", argc, argv);
}
