// SPDX-License-Identifier: MIT
// backend_choice.cpp: start-up's walk through the registry of backends, and the override.
#include "backend_choice.h"

#include "app/reason_texts.h"
#include "text/display.h"

#include <cstdlib>
#include <memory>
#include <strings.h>

namespace {

using winsys::BackendRow;
using winsys::Reason;

// GNOME names itself in XDG_CURRENT_DESKTOP ("GNOME", "ubuntu:GNOME", "GNOME-Classic:GNOME").
bool inGnome(const Session& s) {
    const char* desktops = s.env("XDG_CURRENT_DESKTOP");
    if (!winsys::onWayland(s.env) || !desktops) return false;
    const std::string list = std::string(":") + desktops + ":";
    return list.find(":GNOME:") != std::string::npos ||
           list.find(":GNOME-Classic:") != std::string::npos;
}

// Wayfire names itself in XDG_CURRENT_DESKTOP where nothing else did; its ipc plugin names
// its socket in WAYFIRE_SOCKET.
bool inWayfire(const Session& s) {
    const char* desktop = s.env("XDG_CURRENT_DESKTOP");
    return winsys::onWayland(s.env) && (winsys::isSet(s.env, "WAYFIRE_SOCKET") ||
                                        (desktop && strcasecmp(desktop, "wayfire") == 0));
}

// The registry's last row: plain X11, which any X display has, XWayland's too.
bool isFallback(const BackendRow& row) {
    return &row == winsys::registry().back();
}

// Why a backend that works on an X display cannot open here; Code::none when there is one.
Reason noDisplay(const Session& s, const BackendRow& row) {
    if (winsys::isSet(s.env, "DISPLAY")) return {};
    Reason why{Reason::Code::noDisplay, row.peer, "no X display (DISPLAY is not set)"};
    if (isFallback(row) && winsys::onWayland(s.env))
        why.detail = "this Wayland session offers no X11 display (DISPLAY is not set) and no "
                     "window interface the utility knows (it has one for " +
                     waylandDesktops(", ", " and ") +
                     "); elsewhere it works with X11 windows only, through XWayland where the "
                     "session provides it";
    else if (!isFallback(row))
        why.detail += ", and " + std::string(row.peer) + " manages X displays only";
    return why;
}

// Tries one row; on failure its reason joins the choice's list.
bool tryOpen(const Session& s, const BackendRow& row, BackendChoice& choice) {
    Reason why = row.needsDisplay ? noDisplay(s, row) : Reason();
    if (!why) {
        choice.backend = s.open(row, &why);
        if (choice.backend) {
            choice.name = row.name;
            choice.qtPlatform = row.qtPlatform;
            return true;
        }
        if (!why) why = {Reason::Code::notOpened, row.peer, {}};
    }
    // A backend's words may quote what a peer or any X client wrote (a socket path from the
    // root window, an error's text): they are escaped once, here, for every place they go to.
    why.detail = text::escapedTitle(why.detail);
    choice.failed.push_back({row.name, why});
    return false;
}

// Every reason, one line each when there are several.
std::string reasons(const std::vector<FailedBackend>& failed) {
    if (failed.size() == 1) return reasonConsole(failed.front().why);
    std::string text = "no window interface could be opened; tried:";
    for (const FailedBackend& f : failed)
        text += "\n  " + f.name + ": " + reasonConsole(f.why);
    return text;
}

} // namespace

std::string waylandDesktops(const char* separator, const char* lastJoin) {
    std::vector<std::string> names;
    for (const BackendRow* row : winsys::registry())
        if (*row->waylandDesktop) names.emplace_back(row->waylandDesktop);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? lastJoin : separator) + names[i];
    return text;
}

Session thisSession() {
    Session s;
    s.env = [](const char* name) -> const char* { return std::getenv(name); };
    // One opening for the whole choice, so that the rows share what they open.
    auto opening = std::make_shared<winsys::Opening>();
    s.open = [opening](const BackendRow& row, Reason* why) { return row.open(*opening, why); };
    return s;
}

BackendChoice chooseBackend(const Session& session) {
    BackendChoice choice;
    if (const char* wanted = session.env("TOLVARINSKETTA_BACKEND"); wanted && *wanted) {
        choice.wanted = wanted;
        if (const BackendRow* row = winsys::rowNamed(choice.wanted)) {
            if (!tryOpen(session, *row, choice)) choice.error = reasons(choice.failed);
            return choice;
        }
        choice.error = "TOLVARINSKETTA_BACKEND=" + text::escapedTitle(choice.wanted) +
                       " names no backend (" + winsys::backendNames(", ") + ").";
        return choice;
    }
    for (const BackendRow* row : winsys::registry())
        if (row->inSession(session.env) && tryOpen(session, *row, choice)) break;
    if (!choice.backend) {
        choice.error = reasons(choice.failed);
        return choice;
    }
    // On Wayland the X11 backend reaches XWayland's windows only: say so, and in GNOME and
    // Wayfire how to reach the others.
    if (choice.name == winsys::registry().back()->name && winsys::onWayland(session.env))
        choice.notice = inGnome(session)     ? SessionNotice::gnomeExtensionMissing
                        : inWayfire(session) ? SessionNotice::wayfireIpcMissing
                                             : SessionNotice::xwaylandOnly;
    return choice;
}
