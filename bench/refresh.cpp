// refresh.cpp: one list refresh as a whole process, over the real X11 backend and the list's
// filter.
//
//   bench_refresh            refresh once, print nothing (for hyperfine)
//   bench_refresh --report   also print "listed N round_trips R" for that refresh
#include "list_filter.h"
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
    std::vector<std::string> titles;
    const auto before = backend.roundTrips();
    if (!winsys::EnumWindows(bench::listFilter, reinterpret_cast<std::intptr_t>(&titles))) return 1;
    if (report)
        std::printf("listed %zu round_trips %llu\n", titles.size(),
                    static_cast<unsigned long long>(backend.roundTrips() - before));
    return 0;
}
