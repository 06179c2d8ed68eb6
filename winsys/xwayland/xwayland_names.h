// SPDX-License-Identifier: MIT
// xwayland_names.h: the titles and classes of XWayland windows as their programs set them, read
// from the X server, for compositors that change them (KWin lower-cases classes and blanks
// control characters).
#pragma once

#include "winsys/identity.h"
#include "winsys/snapshot_backend.h"
#include "winsys/winsys.h"
#include "winsys/x11/x11_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winsys::xwayland {

// A window of a compositor's snapshot that may be an XWayland one.
struct XWaylandWindow : WindowFacts {
    std::uint32_t x11 = 0;   // the X11 window id of an XWayland window, 0 for a Wayland one
    bool exactTitle = false; // the title was read from the X server, as the program set it
};

class XWaylandNames {
public:
    XWaylandNames() = default;
    ~XWaylandNames() = default;
    XWaylandNames(const XWaylandNames&) = delete;
    XWaylandNames& operator=(const XWaylandNames&) = delete;

    struct Names {
        bool hasTitle = false;
        std::string title; // _NET_WM_NAME
        bool hasClass = false;
        std::string className; // the class part of WM_CLASS
    };
    // Names for each X11 window id (0 for a Wayland window, which gets nothing), read as the
    // X11 backend reads them (whole titles, WM_NAME where _NET_WM_NAME is missing) on the
    // display that DISPLAY names; nothing where no X server answers.
    std::vector<Names> read(const std::vector<std::uint32_t>& windows);
    // One client of the X11 window manager's list (KWin's, on XWayland), by its outer frame.
    using Client = x11::X11Backend::Client;
    // Every client in _NET_CLIENT_LIST_STACKING (bottom first), in two pipelined batches; for
    // a KWin whose scripts tell no X11 window ids (KWin 6), which leaves the frame, the process
    // and the stacking order to match them by.
    std::vector<Client> clients();
    // Whether the X11 window is the desktop's own (_NET_WM_WINDOW_TYPE dock or desktop), for a
    // compositor whose own answer does not say; false where no X server answers.
    bool desktopsOwn(std::uint32_t window);
    // Gives each XWayland window of a snapshot the title and class its program set, which the
    // compositor may have changed (KWin lower-cases classes and blanks control characters;
    // mutter reads a class as Latin-1 and drops a title that is not UTF-8). One batch. Then
    // every window's class as the list's rules see it: own's app id stands for its class.
    template <class Window> void overlay(std::vector<Window>& windows, const Identity& own) {
        std::vector<XWaylandWindow*> all;
        all.reserve(windows.size());
        for (Window& w : windows)
            all.push_back(&w);
        overlayEach(all, own);
    }
    // Batches sent to the X server since construction.
    std::uint64_t roundTrips() const {
        return earlierRoundTrips_ + (x11_ ? x11_->roundTrips() : 0);
    }

private:
    bool connect();
    void overlayEach(const std::vector<XWaylandWindow*>& windows, const Identity& own);

    std::unique_ptr<x11::X11Backend> x11_;
    std::uint64_t earlierRoundTrips_ = 0; // of connections given up (XWayland restarted)
};

} // namespace winsys::xwayland
