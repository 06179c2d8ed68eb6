// SPDX-License-Identifier: MIT
// backend_choice.cpp: the table of backends start-up tries, in order, and the override.
#include "backend_choice.h"

#include "text/display.h"
#include "winsys/gnome/gnome_backend.h"
#include "winsys/i3/i3_backend.h"
#include "winsys/identity.h"
#include "winsys/kwin/kwin_backend.h"
#include "winsys/sway/sway_backend.h"
#include "winsys/wayfire/wayfire_backend.h"
#include "winsys/x11/x11_backend.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool isSet(const Session& s, const char* name) {
    const char* value = s.env(name);
    return value && *value;
}

bool onWayland(const Session& s) {
    return isSet(s, "WAYLAND_DISPLAY");
}

// GNOME names itself in XDG_CURRENT_DESKTOP ("GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME").
bool inGnome(const Session& s) {
    const char* desktops = s.env("XDG_CURRENT_DESKTOP");
    if (!onWayland(s) || !desktops) return false;
    const std::string list = std::string(":") + desktops + ":";
    return list.find(":GNOME:") != std::string::npos ||
           list.find(":GNOME-Classic:") != std::string::npos;
}

// Wayfire names itself in XDG_CURRENT_DESKTOP where nothing else did; its ipc plugin names
// its socket in WAYFIRE_SOCKET.
bool inWayfire(const Session& s) {
    const char* desktop = s.env("XDG_CURRENT_DESKTOP");
    return onWayland(s) &&
           (isSet(s, "WAYFIRE_SOCKET") || (desktop && strcasecmp(desktop, "wayfire") == 0));
}

// Why a backend that works on an X display cannot open here; empty when there is one.
std::string noDisplay(const Session& s, const char* name) {
    if (isSet(s, "DISPLAY")) return {};
    if (std::strcmp(name, "i3") == 0)
        return "no X display (DISPLAY is not set), and i3 manages X displays only.";
    return onWayland(s)
               ? "this Wayland session offers no X11 display (DISPLAY is not set) and no window "
                 "interface the utility knows (KWin's, sway's, Wayfire's or its GNOME Shell "
                 "extension's); "
                 "elsewhere it works with X11 windows only, through XWayland where the session "
                 "provides it."
               : "no X display (DISPLAY is not set).";
}

struct Candidate {
    const char* name;
    bool (*inSession)(const Session&);
    const char* qtPlatform;
    bool needsDisplay; // an X display, which DISPLAY names
};

// Tried in this order; the first that is in the session and opens wins. sway names its
// socket in SWAYSOCK. KWin's own bus name is the test for a KDE Plasma Wayland session: it
// answers there whatever the desktop variables say, and opening the backend is asking it.
// i3 names its socket on the root window (and in I3SOCK for the programs it starts); opening
// the backend reads the root, and a display without i3 falls through to plain X11. The
// utility's own GNOME Shell extension, like KWin, is asked on the session bus: its object is
// on GNOME Shell's connection only where it runs.
const Candidate kCandidates[] = {
    {"sway", [](const Session& s) { return isSet(s, "SWAYSOCK"); }, "wayland", false},
    {"wayfire", [](const Session& s) { return isSet(s, "WAYFIRE_SOCKET"); }, "wayland", false},
    {"kwin", onWayland, "wayland;xcb", false},
    {"gnome", onWayland, "wayland;xcb", false},
    {"i3",
     [](const Session& s) { return isSet(s, "I3SOCK") || (isSet(s, "DISPLAY") && !onWayland(s)); },
     "xcb", true},
    {"x11", [](const Session&) { return true; }, "xcb", true},
};

// Tries one candidate; on failure its reason joins the choice's list.
bool tryOpen(const Session& s, const Candidate& c, BackendChoice& choice) {
    std::string why = c.needsDisplay ? noDisplay(s, c.name) : std::string();
    if (why.empty()) {
        choice.backend = s.open(c.name, &why);
        if (choice.backend) {
            choice.name = c.name;
            choice.qtPlatform = c.qtPlatform;
            return true;
        }
        if (why.empty()) why = "it could not be opened.";
    }
    // A backend's words may quote what a peer or any X client wrote (a socket path from the
    // root window, an error's text): they are escaped once, here, for every place they go to.
    choice.failed.push_back({c.name, text::escapedTitle(why)});
    return false;
}

// Every reason, one line each when there are several.
std::string reasons(const std::vector<FailedBackend>& failed) {
    if (failed.size() == 1) return failed.front().reason;
    std::string text = "no window interface could be opened; tried:";
    for (const FailedBackend& f : failed)
        text += "\n  " + f.name + ": " + f.reason;
    return text;
}

} // namespace

Session thisSession() {
    Session s;
    s.env = [](const char* name) -> const char* { return std::getenv(name); };
    s.open = [](const std::string& name, std::string* error) -> std::unique_ptr<winsys::Backend> {
        if (name == "sway") return winsys::sway::SwayBackend::open(error, winsys::kOwnIdentity);
        if (name == "wayfire")
            return winsys::wayfire::WayfireBackend::open(error, winsys::kOwnIdentity);
        if (name == "kwin") return winsys::kwin::KWinBackend::open(error, winsys::kOwnIdentity);
        if (name == "gnome") return winsys::gnome::GnomeBackend::open(error, winsys::kOwnIdentity);
        if (name == "i3") return winsys::i3::I3Backend::open(error);
        if (name == "x11") return winsys::x11::X11Backend::open(nullptr, error);
        return nullptr;
    };
    return s;
}

BackendChoice chooseBackend(const Session& session) {
    BackendChoice choice;
    if (const char* wanted = session.env("TOLVARINSKETTA_BACKEND"); wanted && *wanted) {
        choice.wanted = wanted;
        for (const Candidate& c : kCandidates) {
            if (choice.wanted != c.name) continue;
            if (!tryOpen(session, c, choice)) choice.error = reasons(choice.failed);
            return choice;
        }
        choice.error =
            "TOLVARINSKETTA_BACKEND=" + text::escapedTitle(choice.wanted) + " names no backend (";
        for (const Candidate& c : kCandidates)
            choice.error += std::string(&c == kCandidates ? "" : ", ") + c.name;
        choice.error += ").";
        return choice;
    }
    for (const Candidate& c : kCandidates)
        if (c.inSession(session) && tryOpen(session, c, choice)) break;
    if (!choice.backend) {
        choice.error = reasons(choice.failed);
        return choice;
    }
    // On Wayland the X11 backend reaches XWayland's windows only: say so, and in GNOME and
    // Wayfire how to reach the others.
    if (choice.name == "x11" && onWayland(session))
        choice.notice = inGnome(session)     ? SessionNotice::gnomeExtensionMissing
                        : inWayfire(session) ? SessionNotice::wayfireIpcMissing
                                             : SessionNotice::xwaylandOnly;
    return choice;
}
