// SPDX-License-Identifier: MIT
// geometry.h: a window's rectangle, border, frame extents and client-side shadows read in one
// batch, the visible frame they make, and the protocol's ranges; shared with the i3 backend,
// the XWayland reads and Wayfire's XWayland windows.
#pragma once

#include "replies.h"
#include "winsys/winsys.h"

#include <algorithm>
#include <cstdint>

namespace winsys::x11 {

// Widths on each side of a window, as the EWMH extents properties list them.
struct Extents {
    std::int64_t left = 0, right = 0, top = 0, bottom = 0;
    bool any() const { return left || right || top || bottom; }
};

struct Geometry {
    bool ok = false;
    // The client's X window in root coordinates, without its border.
    std::int64_t x = 0, y = 0, width = 0, height = 0, border = 0;
    Extents frame;   // the window manager's decorations (_NET_FRAME_EXTENTS)
    Extents shadows; // drawn by the client inside its own window (_GTK_FRAME_EXTENTS)
};

// The atoms of the two extents properties.
struct ExtentAtoms {
    xcb_atom_t frame = XCB_ATOM_NONE;   // _NET_FRAME_EXTENTS
    xcb_atom_t shadows = XCB_ATOM_NONE; // _GTK_FRAME_EXTENTS
};

// The requests for one window's geometry, sent and not yet read.
struct GeometryCookies {
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_property_cookie_t frame, shadows;
};

// Sends the requests for w's rectangle in root coordinates and both extents properties.
GeometryCookies askGeometry(xcb_connection_t* c, xcb_window_t root, xcb_window_t w,
                            const ExtentAtoms& atoms);
// Reads them; not ok for a window that has gone. Extents no window could have are left at
// zero (believeExtents).
Geometry takeGeometry(xcb_connection_t* c, const GeometryCookies& cookies);
// Keeps of what the two properties said only what the window can have: decorations whose
// frame would not fit the protocol's 16-bit sizes are dropped, and so are shadows that leave
// nothing of the window visible. Shadows count only where the window manager draws no frame
// of its own: one that does not know them frames the whole window, shadows and all.
void believeExtents(Geometry& g, const Property& frame, const Property& shadows);
// The visible frame: the client's window less the shadows it draws inside, or widened by its
// own border and the window manager's decorations, every edge worked out in 64 bits and
// saturated to 32.
Rect outerOf(const Geometry& g);

// The X11 protocol keeps positions in 16 signed bits and sizes in 16 unsigned bits. A
// frame's position kept so that the X windows inside it, `first` to `last` pixels in from its
// edge, all have a position the protocol can carry.
inline std::int64_t inPositionRange(std::int64_t at, std::int64_t first, std::int64_t last) {
    return clamped(at, INT16_MIN - first, INT16_MAX - last);
}
// A size kept at least `least` and so that the largest X window it makes, `size + grow`
// wide, has a size the protocol can carry (least wins where they cross).
inline std::int64_t inSizeRange(std::int64_t size, std::int64_t least, std::int64_t grow) {
    return clamped(size, least, std::max<std::int64_t>(least, UINT16_MAX - grow));
}

} // namespace winsys::x11
