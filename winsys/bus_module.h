// SPDX-License-Identifier: MIT
// bus_module.h: the backends that talk D-Bus (KWin, GNOME), opened from the utility's private
// module, so that a process maps sd-bus and what it links only when it tries one of them.
#pragma once

#include "winsys/reason.h"
#include "winsys/winsys.h"

#include <memory>
#include <string>

namespace winsys::busmodule {

// The module's entry point: opens the backend of that registry name ("kwin", "gnome"); null,
// with why set, when it cannot. Defined in the module alone.
using OpenFunction = Backend* (*)(const char* backend, Reason* why);
inline constexpr const char* kOpenSymbol = "tolvarinsketta_open_bus_backend";

// Loads the module on first use (and keeps it: the backends' code lives there) and opens the
// backend; null, with why set, when the module cannot be loaded or the backend does not open.
// peer names what the backend talks to, for the reason.
std::unique_ptr<Backend> open(const char* backend, const char* peer, Reason* why);

// Where the module is looked for: the build tree's own for a program of the build tree, else
// the install's private library folder, found from the program's own path.
std::string path();

} // namespace winsys::busmodule
