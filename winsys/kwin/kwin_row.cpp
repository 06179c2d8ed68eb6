// SPDX-License-Identifier: MIT
// kwin_row.cpp: KWin's row in the registry of backends.
#include "winsys/bus_module.h"
#include "winsys/registry.h"

namespace winsys::kwin {

extern const BackendRow kRow;
const BackendRow kRow = {
    .name = "kwin",
    .peer = "KWin",
    .waylandDesktop = "KDE Plasma",
    // KWin's own bus name is the test for a Plasma Wayland session: it answers there whatever
    // the desktop variables say, and opening the backend is asking it.
    .inSession = onWayland,
    // From the private module, which alone maps sd-bus.
    .open = [](Opening&, Reason* why) { return busmodule::open("kwin", "KWin", why); },
    .qtPlatform = "wayland;xcb",
    .needsDisplay = false,
    .depsGroup = "kwin",
    .rootPackage = "kwin-wayland",
};

} // namespace winsys::kwin
