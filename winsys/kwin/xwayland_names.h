// xwayland_names.h: the titles and classes of XWayland windows as their programs set them, read
// from the X server, because KWin lower-cases classes and blanks control characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace winsys::kwin {

class XWaylandNames {
public:
    XWaylandNames() = default;
    ~XWaylandNames();
    XWaylandNames(const XWaylandNames&) = delete;
    XWaylandNames& operator=(const XWaylandNames&) = delete;

    struct Names {
        bool hasTitle = false;
        std::string title; // _NET_WM_NAME
        bool hasClass = false;
        std::string className; // the class part of WM_CLASS
    };
    // Names for each X11 window id (0 for a Wayland window, which gets nothing), in one
    // pipelined batch on the display that DISPLAY names; nothing where no X server answers.
    std::vector<Names> read(const std::vector<std::uint32_t>& windows);
    // An X11 client window as the X server has it: where its client area stands on the
    // root, the class part of its WM_CLASS as bytes, and its _NET_WM_PID (0 without one).
    struct Client {
        std::uint32_t id = 0;
        std::int32_t x = 0, y = 0;
        std::int32_t width = 0, height = 0;
        std::string className;
        std::uint32_t pid = 0;
    };
    // The window manager's clients (_NET_CLIENT_LIST_STACKING), bottom first, in two batches;
    // for a KWin that tells no X11 window ids (KWin 6). Nothing where no X server answers.
    std::vector<Client> clients();
    // Batches sent to the X server since construction.
    std::uint64_t roundTrips() const { return roundTrips_; }

private:
    bool connect();

    xcb_connection_t* c_ = nullptr;
    std::uint32_t netWmName_ = 0, utf8String_ = 0, clientListStacking_ = 0, netWmPid_ = 0;
    std::uint64_t roundTrips_ = 0;
};

} // namespace winsys::kwin
