// SPDX-License-Identifier: MIT
// backend_choice.h: picks the window-system backend the session offers, once, at start-up.
#pragma once

#include "winsys/winsys.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What start-up tells the user once, beside the main window, about the backend it got.
enum class SessionNotice {
    none,
    // A GNOME Wayland session whose shell lacks the utility's extension (not installed, not
    // enabled, or the shell too old for it): the X11 backend reaches XWayland windows only.
    gnomeExtensionMissing,
    // A Wayfire session whose ipc or ipc-rules plugin is not loaded: XWayland windows only.
    wayfireIpcMissing,
    // Any other Wayland session without an interface the utility knows (Hyprland, niri,
    // COSMIC, labwc, ...): XWayland windows only.
    xwaylandOnly,
};

// A backend that was tried and did not open, and why: a sentence from the backend, escaped as
// the command line escapes titles (text::escapedTitle), so one line with no control character.
struct FailedBackend {
    std::string name;
    std::string reason;
};

struct BackendChoice {
    std::string name; // "kwin", "gnome", "sway", "wayfire", "i3" or "x11"
    // Qt's platform plugins for the utility's window, in order, unless the user names one.
    const char* qtPlatform = "xcb";
    std::unique_ptr<winsys::Backend> backend; // null when none could be opened
    std::string error; // why, when backend is null: every reason below, one a line; escaped
    // Every backend tried before the one chosen (all of them when none opened), in order.
    std::vector<FailedBackend> failed;
    // TOLVARINSKETTA_BACKEND, when it named the backend to use.
    std::string wanted;
    SessionNotice notice = SessionNotice::none;
};

// What the choice looks at: the environment, and a way to open a backend by its name.
struct Session {
    std::function<const char*(const char* variable)> env; // null when unset
    std::function<std::unique_ptr<winsys::Backend>(const std::string& name, std::string* error)>
        open;
};
// This process's environment and the real backends.
Session thisSession();

// TOLVARINSKETTA_BACKEND=x11|kwin|gnome|sway|wayfire|i3 when set; else sway's when SWAYSOCK is
// set, Wayfire's when WAYFIRE_SOCKET is, in a Wayland session KWin's when KWin answers on the
// session bus (as it does in KDE Plasma), GNOME's when the utility's GNOME Shell extension answers
// there, i3's when i3 manages the X display; X11 otherwise.
BackendChoice chooseBackend(const Session& session = thisSession());
