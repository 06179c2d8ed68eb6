// SPDX-License-Identifier: MIT
// backend_choice.h: picks the window-system backend the session offers, once, at start-up.
#pragma once

#include "winsys/registry.h"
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

// A backend that was tried and did not open, and why; the reason's detail escaped as the
// command line escapes titles (text::escapedTitle), so one line with no control character.
struct FailedBackend {
    std::string name;
    winsys::Reason why;
};

struct BackendChoice {
    std::string name; // the registry's name of the backend chosen
    // Qt's platform plugins for the utility's window, in order, unless the user names one.
    const char* qtPlatform = "xcb";
    std::unique_ptr<winsys::Backend> backend; // null when none could be opened
    std::string error; // why, in English, when backend is null: every reason below
    // Every backend tried before the one chosen (all of them when none opened), in order.
    std::vector<FailedBackend> failed;
    // TOLVARINSKETTA_BACKEND, when it named the backend to use.
    std::string wanted;
    SessionNotice notice = SessionNotice::none;
};

// What the choice looks at: the environment, and a way to open a registry row's backend.
struct Session {
    winsys::Env env;
    std::function<std::unique_ptr<winsys::Backend>(const winsys::BackendRow& row,
                                                   winsys::Reason* why)>
        open;
};
// This process's environment and the real backends.
Session thisSession();

// TOLVARINSKETTA_BACKEND, when set, names the registry's row to use; else the first row, in the
// registry's order, whose session this may be and that opens (winsys/registry.cpp).
BackendChoice chooseBackend(const Session& session = thisSession());

// The Wayland desktops whose every window a backend reaches, in the registry's order, joined
// by separator and the last by lastJoin: "sway, KDE Plasma and GNOME".
std::string waylandDesktops(const char* separator, const char* lastJoin);
