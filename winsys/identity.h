// SPDX-License-Identifier: MIT
// identity.h: the names the utility's own windows carry on every window system.
#pragma once

#include <string_view>

namespace winsys {

struct Identity {
    // The Wayland app id, which is also the desktop file's name (without ".desktop"):
    // compositors report it as the window's class.
    std::string_view appId;
    // The class the list's own rule knows the main window by: the X11 WM_CLASS class and the
    // Win32 window class.
    std::string_view className;
    // The instance part of the X11 WM_CLASS.
    std::string_view instanceName;

    // The class the list's rules see for a window a compositor reports with this class or
    // app id: the utility's own app id stands for its class.
    std::string_view classOf(std::string_view reported) const {
        return reported == appId ? className : reported;
    }
};

// The utility's own identity.
inline constexpr Identity kOwnIdentity{
    .appId = "io.github.tolvarinsketta.Tolvarinsketta",
    .className = "THauptform",
    .instanceName = "tolvarinsketta",
};

} // namespace winsys
