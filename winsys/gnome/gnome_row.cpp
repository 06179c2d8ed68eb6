// SPDX-License-Identifier: MIT
// gnome_row.cpp: GNOME Shell's row in the registry of backends.
#include "winsys/gnome/gnome_backend.h"
#include "winsys/identity.h"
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
    .open = [](Opening&, Reason* why) -> std::unique_ptr<Backend> {
        std::string error;
        auto backend = GnomeBackend::open(&error, kOwnIdentity);
        return opened(std::move(backend), "GNOME Shell", error, why);
    },
    .qtPlatform = "wayland;xcb",
    .needsDisplay = false,
    .depsGroup = "gnome",
    .rootPackage = "gnome-shell",
};

} // namespace winsys::gnome
