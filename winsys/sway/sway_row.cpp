// SPDX-License-Identifier: MIT
// sway_row.cpp: sway's row in the registry of backends.
#include "winsys/identity.h"
#include "winsys/registry.h"
#include "winsys/sway/sway_backend.h"

namespace winsys::sway {

extern const BackendRow kRow;
const BackendRow kRow = {
    .name = "sway",
    .peer = "sway",
    .waylandDesktop = "sway",
    // sway names its socket in SWAYSOCK for the programs it starts.
    .inSession = [](const Env& env) { return isSet(env, "SWAYSOCK"); },
    .open = [](Opening&, Reason* why) -> std::unique_ptr<Backend> {
        return opened(SwayBackend::open(why, kOwnIdentity), "sway", why);
    },
    .qtPlatform = "wayland",
    .needsDisplay = false,
    .depsGroup = "sway",
    .rootPackage = "sway",
};

} // namespace winsys::sway
