// SPDX-License-Identifier: MIT
// backend_choice.cpp: the table of backends start-up tries, in order, and the override.
#include "backend_choice.h"

#include "winsys/gnome/gnome_backend.h"
#include "winsys/i3/i3_backend.h"
#include "winsys/identity.h"
#include "winsys/kwin/kwin_backend.h"
#include "winsys/sway/sway_backend.h"
#include "winsys/x11/x11_backend.h"

#include <cstdlib>
#include <cstring>

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool onWayland() {
    return isSet("WAYLAND_DISPLAY");
}

std::unique_ptr<winsys::Backend> openX11(std::string* error) {
    if (!isSet("DISPLAY")) {
        *error = onWayland()
                     ? "this Wayland session offers no X11 display (DISPLAY is not set) and "
                       "no window interface the utility knows (KWin's, sway's or its GNOME Shell "
                       "extension's); elsewhere it works "
                       "with X11 windows only, through XWayland where the session provides it."
                     : "no X display (DISPLAY is not set).";
        return nullptr;
    }
    return winsys::x11::X11Backend::open(nullptr, error);
}

std::unique_ptr<winsys::Backend> openKWin(std::string* error) {
    return winsys::kwin::KWinBackend::open(error, winsys::kOwnIdentity);
}

std::unique_ptr<winsys::Backend> openGnome(std::string* error) {
    return winsys::gnome::GnomeBackend::open(error);
}

// GNOME names itself in XDG_CURRENT_DESKTOP ("GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME").
bool inGnome() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (!onWayland() || !desktops) return false;
    const std::string list = std::string(":") + desktops + ":";
    return list.find(":GNOME:") != std::string::npos ||
           list.find(":GNOME-Classic:") != std::string::npos;
}

std::unique_ptr<winsys::Backend> openSway(std::string* error) {
    return winsys::sway::SwayBackend::open(error, winsys::kOwnIdentity);
}

std::unique_ptr<winsys::Backend> openI3(std::string* error) {
    if (!isSet("DISPLAY")) {
        *error = "no X display (DISPLAY is not set), and i3 manages X displays only.";
        return nullptr;
    }
    return winsys::i3::I3Backend::open(error);
}

struct Candidate {
    const char* name;
    bool (*inSession)();
    const char* qtPlatform;
    std::unique_ptr<winsys::Backend> (*open)(std::string* error);
};

// Tried in this order; the first that is in the session and opens wins. sway names its
// socket in SWAYSOCK. KWin's own bus name is the test for a KDE Plasma Wayland session: it
// answers there whatever the desktop variables say, and opening the backend is asking it.
// i3 names its socket on the root window (and in I3SOCK for the programs it starts); opening
// the backend reads the root, and a display without i3 falls through to plain X11. The
// utility's own GNOME Shell extension, like KWin, is asked on the session bus: its name
// answers only where it runs.
const Candidate kCandidates[] = {
    {"sway", [] { return isSet("SWAYSOCK"); }, "wayland", openSway},
    {"kwin", onWayland, "wayland;xcb", openKWin},
    {"gnome", onWayland, "wayland;xcb", openGnome},
    {"i3", [] { return isSet("I3SOCK") || (isSet("DISPLAY") && !onWayland()); }, "xcb", openI3},
    {"x11", [] { return true; }, "xcb", openX11},
};

BackendChoice opened(const Candidate& c) {
    BackendChoice choice;
    choice.name = c.name;
    choice.qtPlatform = c.qtPlatform;
    choice.backend = c.open(&choice.error);
    return choice;
}

} // namespace

BackendChoice chooseBackend() {
    if (const char* wanted = std::getenv("TOLVARINSKETTA_BACKEND"); wanted && *wanted) {
        for (const Candidate& c : kCandidates)
            if (std::strcmp(c.name, wanted) == 0) return opened(c);
        BackendChoice none;
        none.error = std::string("TOLVARINSKETTA_BACKEND=") + wanted + " names no backend (";
        for (const Candidate& c : kCandidates)
            none.error += std::string(&c == kCandidates ? "" : ", ") + c.name;
        none.error += ").";
        return none;
    }
    BackendChoice last;
    for (const Candidate& c : kCandidates) {
        if (!c.inSession()) continue;
        last = opened(c);
        if (last.backend) break;
    }
    // In GNOME without the extension only XWayland's windows are within reach: say how to
    // reach the others.
    if (last.backend && last.name == std::string("x11") && inGnome()) last.extensionMissing = true;
    return last;
}
