// SPDX-License-Identifier: MIT
// bus_module_entry.cpp: the private module's one exported function, which opens a D-Bus
// backend inside the module.
#include "winsys/bus_module.h"
#include "winsys/gnome/gnome_backend.h"
#include "winsys/identity.h"
#include "winsys/kwin/kwin_backend.h"
#include "winsys/registry.h"

#include <cstring>
#include <string>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) winsys::Backend*
tolvarinsketta_open_bus_backend(const char* backend, winsys::Reason* why) {
    using namespace winsys;
    static_assert(
        std::is_same_v<decltype(&tolvarinsketta_open_bus_backend), busmodule::OpenFunction>);
    // Nothing may unwind into the program that loaded the module.
    try {
        std::string error;
        if (std::strcmp(backend, "kwin") == 0)
            return opened(kwin::KWinBackend::open(&error, kOwnIdentity), "KWin", error, why)
                .release();
        if (std::strcmp(backend, "gnome") == 0)
            return opened(gnome::GnomeBackend::open(&error, kOwnIdentity), "GNOME Shell", error,
                          why)
                .release();
        if (why) *why = {Reason::Code::notOpened, backend, "the D-Bus module has no such backend"};
    } catch (...) {
        if (why) *why = {Reason::Code::notOpened, backend, "the D-Bus module failed"};
    }
    return nullptr;
}
