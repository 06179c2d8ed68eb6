// SPDX-License-Identifier: MIT
// wayfire_row.cpp: Wayfire's row in the registry of backends.
#include "winsys/identity.h"
#include "winsys/registry.h"
#include "winsys/wayfire/wayfire_backend.h"

namespace winsys::wayfire {

extern const BackendRow kRow;
const BackendRow kRow = {
    .name = "wayfire",
    .peer = "Wayfire",
    .waylandDesktop = "Wayfire",
    // Wayfire's ipc plugin names its socket in WAYFIRE_SOCKET for the programs it starts.
    .inSession = [](const Env& env) { return isSet(env, "WAYFIRE_SOCKET"); },
    .open = [](Opening&, Reason* why) -> std::unique_ptr<Backend> {
        return opened(WayfireBackend::open(why, kOwnIdentity), "Wayfire", why);
    },
    .qtPlatform = "wayland",
    .needsDisplay = false,
    // Only the sid root has a Wayfire that runs headless.
    .depsGroup = "",
    .rootPackage = "wayfire",
};

} // namespace winsys::wayfire
