// SPDX-License-Identifier: MIT
// geometry.cpp: the outer frame of a window, and the move-resize that gives it a new one.
#include "x11_backend.h"

#include "geometry.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace winsys::x11 {

namespace {

constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kNorthWest = 1;
// _NET_MOVERESIZE_WINDOW's flags: x, y, width and height are all given.
constexpr std::uint32_t kAllFour = 0xFu << 8;

// The 32-bit wire form of a signed coordinate.
std::uint32_t wire(std::int64_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

} // namespace

GeometryCookies askGeometry(xcb_connection_t* c, xcb_window_t root, xcb_window_t w,
                            const ExtentAtoms& atoms) {
    return {xcb_get_geometry(c, w), xcb_translate_coordinates(c, w, root, 0, 0),
            askProperty(c, w, atoms.frame), askProperty(c, w, atoms.shadows)};
}

namespace {

// Left, right, top, bottom of a CARDINAL[4] property; nothing for any other shape.
std::optional<Extents> extentsIn(const Property& p) {
    if (p.type != XCB_ATOM_CARDINAL) return std::nullopt;
    const auto v = p.longs();
    if (v.size() < 4) return std::nullopt;
    return Extents{v[0], v[1], v[2], v[3]};
}

} // namespace

void believeExtents(Geometry& g, const Property& frame, const Property& shadows) {
    g.frame = g.shadows = Extents{};
    if (const auto e = extentsIn(frame)) {
        // The frame is an X window too: its size, decorations included, fits 16 bits.
        if (g.width + 2 * g.border + e->left + e->right <= UINT16_MAX &&
            g.height + 2 * g.border + e->top + e->bottom <= UINT16_MAX)
            g.frame = *e;
    }
    if (g.frame.any()) return;
    if (const auto e = extentsIn(shadows)) {
        if (e->left + e->right < g.width && e->top + e->bottom < g.height) g.shadows = *e;
    }
}

Geometry takeGeometry(xcb_connection_t* c, const GeometryCookies& cookies) {
    Geometry g;
    const auto gr = take(c, xcb_get_geometry_reply, cookies.geometry);
    const auto pr = take(c, xcb_translate_coordinates_reply, cookies.origin);
    const Property frame = takeProperty(c, cookies.frame);
    const Property shadows = takeProperty(c, cookies.shadows);
    if (!gr || !pr) return g;
    g.ok = true;
    g.x = pr->dst_x;
    g.y = pr->dst_y;
    g.width = gr->width;
    g.height = gr->height;
    g.border = gr->border_width;
    believeExtents(g, frame, shadows);
    return g;
}

Rect outerOf(const Geometry& g) {
    Rect r;
    r.Left = saturated(g.x - g.border - g.frame.left + g.shadows.left);
    r.Top = saturated(g.y - g.border - g.frame.top + g.shadows.top);
    r.Right = saturated(g.x + g.width + g.border + g.frame.right - g.shadows.right);
    r.Bottom = saturated(g.y + g.height + g.border + g.frame.bottom - g.shadows.bottom);
    return r;
}

namespace {

// One window's geometry in a batch of its own after whatever the caller has already sent.
Geometry readGeometry(xcb_connection_t* c, xcb_window_t root, xcb_window_t w,
                      const ExtentAtoms& atoms, std::uint64_t& roundTrips) {
    const GeometryCookies cookies = askGeometry(c, root, w, atoms);
    ++roundTrips;
    return takeGeometry(c, cookies);
}

// Where the client goes for an asked-for visible frame: X11 has 16-bit positions and sizes,
// so everything is worked out in 64 bits first.
struct Placement {
    std::int64_t x = 0, y = 0, width = 0, height = 0; // the client's, what the request says
    Rect outer;                                       // the visible frame that results
};

Placement place(const Geometry& g, int x, int y, int width, int height) {
    const Extents& f = g.frame;
    const Extents& s = g.shadows;
    Placement p;
    // The request places the frame, or the client's whole window, shadows included. The server
    // keeps every window's position on the screen in 16 bits too, so the client inside the
    // frame must stay within them, or its position (and GetWindowRect) wraps.
    p.x = inPositionRange(std::int64_t{x} - s.left, 0, f.left + g.border);
    p.y = inPositionRange(std::int64_t{y} - s.top, 0, f.top + g.border);
    // Around the client its border and the decorations, whose frame is an X window too and
    // must fit 16 bits; inside it the shadows, which leave at least a pixel to see.
    const std::int64_t sideways = f.left + f.right + 2 * g.border;
    const std::int64_t upright = f.top + f.bottom + 2 * g.border;
    const std::int64_t across = s.left + s.right, down = s.top + s.bottom;
    p.width = inSizeRange(std::int64_t{width} - sideways + across, across + 1, sideways);
    p.height = inSizeRange(std::int64_t{height} - upright + down, down + 1, upright);
    p.outer.Left = saturated(p.x + s.left);
    p.outer.Top = saturated(p.y + s.top);
    p.outer.Right = saturated(p.x + p.width + sideways - s.right);
    p.outer.Bottom = saturated(p.y + p.height + upright - s.bottom);
    return p;
}

} // namespace

bool X11Backend::geometry(Handle window, Geometry& out) {
    if (broken() || window == 0) return false;
    drainEvents();
    // While an enumeration runs, the first frame asked for brings every listed window's in one
    // batch, so that a caller listing frames (the command line) costs one round trip more,
    // not one per window.
    if (const auto* held = snapshot_.current()) {
        if (framesRead_ != enumerations_) readFrames(*held);
        if (const auto it = frames_.find(window); it != frames_.end()) {
            out = it->second;
            return out.ok;
        }
    }
    out = readGeometry(c_, root_, window, extentAtoms(), roundTrips_);
    return out.ok;
}

bool X11Backend::frame(Handle window, Rect& out) {
    Geometry g;
    if (!geometry(window, g)) return false;
    out = outerOf(g);
    return true;
}

bool X11Backend::moveResize(Handle window, int x, int y, int width, int height, bool /*repaint*/) {
    clearRefusal();
    if (broken() || window == 0) return false;
    drainEvents();
    auto checkCookie = askProperty(c_, root_, atoms_.supportingWmCheck);
    auto stateCookie = askProperty(c_, window, atoms_.wmState);
    auto typeCookie = askProperty(c_, window, atoms_.netWmWindowType);
    // One batch: the geometry's replies come after these, so taking them costs nothing.
    const Geometry g = readGeometry(c_, root_, window, extentAtoms(), roundTrips_);
    const auto check = takeProperty(c_, checkCookie).longs();
    const auto state = takeProperty(c_, stateCookie).longs();
    const bool desktops = desktopType(takeProperty(c_, typeCookie));
    if (!g.ok) return false;
    if (desktops) return refused(Refusal::DesktopWindow);
    const Placement p = place(g, x, y, width, height);

    // Listen before asking, so no notification of the change can slip by.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
    if (managed(check, state)) {
        sendClientMessage(c_, root_, window, atoms_.moveResizeWindow,
                          {kNorthWest | kAllFour | (kSourcePager << 12), wire(p.x), wire(p.y),
                           wire(p.width), wire(p.height)});
    } else {
        const std::uint32_t values[] = {wire(p.x), wire(p.y), wire(p.width), wire(p.height)};
        xcb_configure_window(c_, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    xcb_flush(c_);
    // A window manager or size hints may refuse; the request went out all the same.
    settle([&] {
        Rect now;
        // A window that vanished meanwhile will never get there: stop waiting for it.
        return !frame(window, now) || now == p.outer;
    });
    const std::uint32_t none = 0;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &none);
    xcb_flush(c_);
    drainEvents();
    return !broken();
}

void X11Backend::readFrames(const std::unordered_map<Handle, Facts>& snapshot) {
    frames_.clear();
    framesRead_ = enumerations_;
    std::vector<std::pair<Handle, GeometryCookies>> asked;
    asked.reserve(snapshot.size());
    for (const auto& [window, facts] : snapshot)
        if (facts.exists) asked.emplace_back(window, askGeometry(c_, root_, window, extentAtoms()));
    xcb_flush(c_);
    ++roundTrips_;
    for (const auto& [window, cookies] : asked)
        frames_.emplace(window, takeGeometry(c_, cookies));
}

} // namespace winsys::x11
