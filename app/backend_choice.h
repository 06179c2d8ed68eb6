// SPDX-License-Identifier: MIT
// backend_choice.h: picks the window-system backend the session offers, once, at start-up.
#pragma once

#include "winsys/winsys.h"

#include <memory>
#include <string>

struct BackendChoice {
    std::string name; // "kwin", "gnome", "sway", "i3" or "x11"
    // Qt's platform plugins for the utility's window, in order, unless the user names one.
    const char* qtPlatform = "xcb";
    std::unique_ptr<winsys::Backend> backend; // null when none could be opened
    std::string error;                        // why, when backend is null
    // A GNOME Wayland session whose shell lacks the utility's extension (not installed, not
    // enabled, or the shell too old for it): the X11 backend reaches XWayland windows only.
    bool extensionMissing = false;
};

// TOLVARINSKETTA_BACKEND=x11|kwin|gnome|sway|i3 when set; else sway's when SWAYSOCK is set,
// in a Wayland session KWin's when KWin answers on the session bus (as it does in KDE
// Plasma), GNOME's when the utility's GNOME Shell extension answers there, i3's when i3
// manages the X display; X11 otherwise.
BackendChoice chooseBackend();
