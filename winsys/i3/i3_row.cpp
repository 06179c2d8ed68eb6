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
        if (!opening.display) opening.display = x11::X11Backend::open(nullptr, why);
        if (!opening.display) return opened(nullptr, "i3", why);
        return opened(I3Backend::open(opening.display, why), "i3", why);
    },
    .qtPlatform = "xcb",
    .needsDisplay = true,
    .depsGroup = "test",
    .rootPackage = "",
};

} // namespace winsys::i3
