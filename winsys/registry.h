// SPDX-License-Identifier: MIT
// registry.h: the table of the backends start-up can choose from, one row each, in the order
// they are tried; what else knows backends by name (the notices, the command line, the tests,
// the docs) reads it from here.
#pragma once

#include "winsys/reason.h"
#include "winsys/winsys.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace winsys {

// The process's environment as the rows look at it: a variable's value, null when unset.
using Env = std::function<const char*(const char* variable)>;

// Set and not empty.
inline bool isSet(const Env& env, const char* variable) {
    const char* value = env(variable);
    return value && *value;
}
inline bool onWayland(const Env& env) {
    return isSet(env, "WAYLAND_DISPLAY");
}

namespace x11 {
class X11Backend;
}

// What the rows tried in one choice share, so that each is opened once: the X display's
// connection, which i3's row opens to find its socket and plain X11's row takes over when i3
// is not there.
struct Opening {
    Opening();
    ~Opening();
    Opening(const Opening&) = delete;
    Opening& operator=(const Opening&) = delete;
    // The X11 backend on $DISPLAY, opened by a row that did not keep it; null when none has
    // been opened, or a row has taken it.
    std::unique_ptr<x11::X11Backend> display;
};

// One backend. A backend's folder defines its row (<name>_row.cpp); registry.cpp orders them.
struct BackendRow {
    // TOLVARINSKETTA_BACKEND's value for it, and its tests' label.
    const char* name;
    // What it talks to, by its own name ("sway", "KWin", "GNOME Shell"), for the words around
    // a reason.
    const char* peer;
    // The desktop it serves as users know it ("KDE Plasma"), where it reaches every window of a
    // Wayland session; empty for a backend that reaches X11 windows only.
    const char* waylandDesktop;
    // Whether this session may be its (then opening it tells for sure).
    bool (*inSession)(const Env& env);
    // Opens it here, taking what an earlier row left in opening; null, with why set, when it
    // cannot.
    std::unique_ptr<Backend> (*open)(Opening& opening, Reason* why);
    // Qt's platform plugins for the utility's own window, in order, unless the user names one.
    const char* qtPlatform;
    // Whether it needs an X display, which DISPLAY names.
    bool needsDisplay;
    // The tools/deps group whose packages run its desktop for the tests.
    const char* depsGroup;
    // The Debian package of its desktop that tools/debian-root puts in the roots; empty when the
    // roots need none of their own for it.
    const char* rootPackage;
};

// Every row, in the order start-up tries them.
std::span<const BackendRow* const> registry();
// The row of that name; null for none.
const BackendRow* rowNamed(std::string_view name);
// The rows' names joined by separator, in the registry's order ("sway|kwin|...").
std::string backendNames(std::string_view separator);

// For a row's open: the backend, or null with why saying that it did not open and detail why.
inline std::unique_ptr<Backend> opened(std::unique_ptr<Backend> backend, const char* peer,
                                       std::string detail, Reason* why) {
    if (!backend && why) *why = {Reason::Code::notOpened, peer, std::move(detail)};
    return backend;
}
// The same for a backend whose opening steps said their reason into why themselves.
inline std::unique_ptr<Backend> opened(std::unique_ptr<Backend> backend, const char* peer,
                                       Reason* why) {
    if (!backend && why) {
        if (!*why) why->code = Reason::Code::notOpened;
        // Built, then moved: GCC 12 warns falsely (-Wrestrict) on assigning the C string.
        why->peer = std::string(peer);
    }
    return backend;
}

} // namespace winsys
