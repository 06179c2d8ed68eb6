// SPDX-License-Identifier: MIT
// gnome_row.cpp: GNOME Shell's row in the registry of backends.
#include "winsys/bus_module.h"
#include "winsys/registry.h"

namespace winsys::gnome {

extern const BackendRow kRow;
const BackendRow kRow = {
    .name = "gnome",
    .peer = "GNOME Shell",
    .waylandDesktop = "GNOME",
    // The utility's own extension, like KWin, is asked on the session bus: its object is on
    // GNOME Shell's connection only where it runs.
    .inSession = onWayland,
    // From the private module, which alone maps sd-bus.
    .open = [](Opening&, Reason* why) { return busmodule::open("gnome", "GNOME Shell", why); },
    .qtPlatform = "wayland;xcb",
    .needsDisplay = false,
    .depsGroup = "gnome",
    .rootPackage = "gnome-shell",
};

} // namespace winsys::gnome
