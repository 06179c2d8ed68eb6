// SPDX-License-Identifier: MIT
// x11_row.cpp: plain X11's row in the registry of backends, the last one tried.
#include "winsys/registry.h"
#include "winsys/x11/x11_backend.h"

namespace winsys::x11 {

extern const BackendRow kRow;
const BackendRow kRow = {
    .name = "x11",
    .peer = "X",
    .waylandDesktop = "",
    // Any X display, under any EWMH window manager or none; XWayland's under Wayland.
    .inSession = [](const Env&) { return true; },
    .open = [](Opening& opening, Reason* why) -> std::unique_ptr<Backend> {
        // The connection i3's row opened to look for i3, when it did.
        if (opening.display) return std::move(opening.display);
        return opened(X11Backend::open(nullptr, why), "X", why);
    },
    .qtPlatform = "xcb",
    .needsDisplay = true,
    .depsGroup = "xdesktop",
    .rootPackage = "",
};

} // namespace winsys::x11
