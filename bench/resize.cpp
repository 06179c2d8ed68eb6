// SPDX-License-Identifier: MIT
// resize.cpp: one resize through winsys::MoveWindow, which returns once the window manager has
// settled it.
//
//   bench_resize WINDOW WIDTH HEIGHT   gives WINDOW's outer frame that size where it stands
//   exits 2 when the window did not reach the size (refused, or the wait gave up)
#include "winsys/x11/x11_backend.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_resize WINDOW WIDTH HEIGHT\n");
        return 1;
    }
    const auto window = static_cast<winsys::Handle>(std::strtoul(argv[1], nullptr, 0));
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    std::string error;
    auto opened = winsys::x11::X11Backend::open(nullptr, &error);
    if (!opened) {
        std::fprintf(stderr, "bench_resize: %s\n", error.c_str());
        return 1;
    }
    auto& backend = static_cast<winsys::x11::X11Backend&>(winsys::install(std::move(opened)));
    winsys::Rect r;
    if (!winsys::GetWindowRect(window, &r)) return 1;
    if (!winsys::MoveWindow(window, r.Left, r.Top, width, height, true)) return 1;
    return backend.unsettled() == 0 ? 0 : 2;
}
