// SPDX-License-Identifier: MIT
// xwayland_names.cpp: XWayland windows' names and the X11 clients by their frames, through the
// X11 backend's connection and readers.
#include "xwayland_names.h"

#include <cstdlib>

namespace winsys::xwayland {

// Reuses a healthy connection. A broken one has its round trips added to the earlier total first,
// so roundTrips() keeps counting across reconnections.
bool XWaylandNames::connect() {
    if (x11_ && !x11_->broken()) return true;
    // XWayland restarted (or never ran yet): a new server behind the same display.
    if (x11_) earlierRoundTrips_ += x11_->roundTrips();
    x11_.reset();
    const char* display = std::getenv("DISPLAY");
    // Unset or empty DISPLAY means no X server is tried. With a null why, no reason is reported.
    if (!display || !*display) return false;
    x11_ = x11::X11Backend::open(display, nullptr);
    return x11_ != nullptr;
}

std::vector<XWaylandNames::Names> XWaylandNames::read(const std::vector<std::uint32_t>& windows) {
    // out[i] always belongs to windows[i]; Wayland windows (id 0) keep default Names. With windows
    // {0, 0x400001, 0}, at becomes {1} and x11 becomes {0x400001}.
    std::vector<Names> out(windows.size());
    std::vector<std::size_t> at; // the X11 windows' places in windows
    std::vector<Handle> x11;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i] != 0) {
            at.push_back(i);
            x11.push_back(windows[i]);
        }
    // When no window is an X11 one, no connection is attempted.
    if (x11.empty() || !connect()) return out;
    const std::vector<x11::X11Backend::Facts> facts = x11_->factsOf(x11);
    // Both sizes bound k, so a short facts vector leaves the remaining entries empty.
    for (std::size_t k = 0; k < at.size() && k < facts.size(); ++k) {
        Names& n = out[at[k]];
        n.hasTitle = facts[k].hasName;
        n.title = facts[k].title;
        n.hasClass = facts[k].hasClass;
        n.className = facts[k].className;
    }
    return out;
}

bool XWaylandNames::desktopsOwn(std::uint32_t window) {
    return window != 0 && connect() && x11_->desktopsOwn(window);
}

std::vector<XWaylandNames::Client> XWaylandNames::clients() {
    if (!connect()) return {};
    return x11_->clients();
}

void XWaylandNames::overlayEach(const std::vector<XWaylandWindow*>& windows, const Identity& own) {
    std::vector<std::uint32_t> x11;
    x11.reserve(windows.size());
    for (const XWaylandWindow* w : windows)
        x11.push_back(w->x11);
    const std::vector<Names> names = read(x11);
    for (std::size_t i = 0; i < windows.size() && i < names.size(); ++i) {
        // The X server's title and class replace the compositor's only where the server had them;
        // exactTitle records which titles came from it.
        if (names[i].hasTitle) {
            windows[i]->title = names[i].title;
            windows[i]->exactTitle = true;
        }
        if (names[i].hasClass) windows[i]->className = names[i].className;
    }
    // Every window, Wayland ones included, then has its class passed through own.classOf, after
    // the X11 overlay so that the X class is what it sees.
    for (XWaylandWindow* w : windows)
        w->className = std::string(own.classOf(w->className));
}

} // namespace winsys::xwayland
