// SPDX-License-Identifier: MIT
// kwin_row.cpp: KWin's row in the registry of backends.
#include "winsys/identity.h"
#include "winsys/kwin/kwin_backend.h"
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
    .open = [](Opening&, Reason* why) -> std::unique_ptr<Backend> {
        std::string error;
        auto backend = KWinBackend::open(&error, kOwnIdentity);
        return opened(std::move(backend), "KWin", error, why);
    },
    .qtPlatform = "wayland;xcb",
    .needsDisplay = false,
    .depsGroup = "kwin",
    .rootPackage = "kwin-wayland",
};

} // namespace winsys::kwin
