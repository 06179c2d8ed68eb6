// SPDX-License-Identifier: MIT
// geometry.h: a window's rectangle, border and frame extents read in one batch, and the outer
// frame they make; shared with the XWayland reads of the Wayland backends.
#pragma once

#include "replies.h"
#include "winsys/winsys.h"

#include <cstdint>

namespace winsys::x11 {

struct Geometry {
    bool ok = false;
    std::int64_t x = 0, y = 0, width = 0, height = 0, border = 0;
    std::int64_t left = 0, right = 0, top = 0, bottom = 0; // frame extents
};

// The requests for one window's geometry, sent and not yet read.
struct GeometryCookies {
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t extents;
};

// Sends the requests for w's rectangle in root coordinates and its _NET_FRAME_EXTENTS.
GeometryCookies askGeometry(xcb_connection_t* c, xcb_window_t root, xcb_window_t w,
                            xcb_atom_t extentsAtom);
// Reads them; not ok for a window that has gone.
Geometry takeGeometry(xcb_connection_t* c, const GeometryCookies& cookies);
// The outer frame: the client's inside rectangle widened by its own border and by the window
// manager's decorations, every edge worked out in 64 bits and saturated to 32.
Rect outerOf(const Geometry& g);

} // namespace winsys::x11
