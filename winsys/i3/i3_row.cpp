// SPDX-License-Identifier: MIT
// i3_row.cpp: i3's row in the registry of backends.
#include "winsys/i3/i3_backend.h"
#include "winsys/registry.h"

namespace winsys::i3 {

extern const BackendRow kRow;
const BackendRow kRow = {
    .name = "i3",
    .peer = "i3",
    .waylandDesktop = "",
    // i3 names its socket on the root window (and in I3SOCK for the programs it starts);
    // opening the backend reads the root, and a display without i3 falls through to plain X11.
    .inSession =
        [](const Env& env) {
            return isSet(env, "I3SOCK") || (isSet(env, "DISPLAY") && !onWayland(env));
        },
    .open = [](Opening& opening, Reason* why) -> std::unique_ptr<Backend> {
        std::string error;
        if (!opening.display) opening.display = x11::X11Backend::open(nullptr, &error);
        if (!opening.display) return opened(nullptr, "i3", error, why);
        auto backend = I3Backend::open(opening.display, &error);
        return opened(std::move(backend), "i3", error, why);
    },
    .qtPlatform = "xcb",
    .needsDisplay = true,
    .depsGroup = "test",
    .rootPackage = "",
};

} // namespace winsys::i3
