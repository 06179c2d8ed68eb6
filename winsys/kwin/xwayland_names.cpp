// xwayland_names.cpp: XWayland windows' names, and for KWin 6 their places, read in batches.
#include "xwayland_names.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace winsys::kwin {

namespace {

// Waits for the reply to an intern-atom request that was sent earlier and frees it. A missing
// reply gives 0, and connect() counts 0 as not known.
std::uint32_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    const std::uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

} // namespace

// Closes whatever connection connect() last made, including one that broke.
XWaylandNames::~XWaylandNames() {
    if (c_) xcb_disconnect(c_);
}

// Keeps a working connection. Otherwise it drops the old one and connects again on each call, so a
// later clients() or read() reaches whatever server answers on DISPLAY by then. It returns true
// only when all four atoms are known.
bool XWaylandNames::connect() {
    if (c_ && !xcb_connection_has_error(c_)) return true;
    if (c_) xcb_disconnect(c_); // XWayland restarted: a new server behind the same display
    c_ = nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    c_ = xcb_connect(display, nullptr);
    // The failed connection stays in c_, so the next call disconnects it before trying again.
    if (xcb_connection_has_error(c_)) return false;
    // All four requests go out before any reply is read, so the lookups cost one batch, counted
    // once below. The lengths are the names' byte counts, without the terminator.
    const auto name = xcb_intern_atom(c_, 0, 12, "_NET_WM_NAME");
    const auto utf8 = xcb_intern_atom(c_, 0, 11, "UTF8_STRING");
    const auto stacking = xcb_intern_atom(c_, 0, 25, "_NET_CLIENT_LIST_STACKING");
    const auto pid = xcb_intern_atom(c_, 0, 11, "_NET_WM_PID");
    netWmName_ = atomOf(c_, name);
    utf8String_ = atomOf(c_, utf8);
    clientListStacking_ = atomOf(c_, stacking);
    netWmPid_ = atomOf(c_, pid);
    ++roundTrips_;
    // With only_if_exists 0 the server makes any atom that is missing, so a 0 here means no reply
    // came.
    return netWmName_ && utf8String_ && clientListStacking_ && netWmPid_;
}

// Makes two batches. The first reads the root's stacking list. The second sends, for every listed
// window, the geometry, origin, WM_CLASS and _NET_WM_PID requests before reading any reply.
std::vector<XWaylandNames::Client> XWaylandNames::clients() {
    std::vector<Client> out;
    if (!connect()) return out;
    // This is the root of the setup's first screen, whose property the window manager keeps.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    // The length is counted in 4-byte units, so up to 65536 window ids are read.
    auto* list = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root, clientListStacking_, XCB_ATOM_WINDOW, 0, 65536), nullptr);
    ++roundTrips_;
    if (!list) return out;
    // An absent property (type 0) or any other type leaves out empty, so no clients are returned.
    if (list->type == XCB_ATOM_WINDOW && list->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        // The value length is in bytes and each id takes 4. For example, 12 bytes give 3 clients.
        out.resize(static_cast<std::size_t>(xcb_get_property_value_length(list)) / 4);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i].id = ids[i];
    }
    std::free(list);

    struct Cookies {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_get_property_cookie_t wmClass, pid;
    };
    std::vector<Cookies> cookies(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        cookies[i].geometry = xcb_get_geometry(c_, out[i].id);
        // Translating the window's (0,0) to the root gives where its client area stands on the
        // screen. Geometry's own x and y are relative to the parent, which may be a frame.
        cookies[i].origin = xcb_translate_coordinates(c_, out[i].id, root, 0, 0);
        cookies[i].wmClass =
            xcb_get_property(c_, 0, out[i].id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
        // One 32-bit unit is enough for a pid.
        cookies[i].pid = xcb_get_property(c_, 0, out[i].id, netWmPid_, XCB_ATOM_CARDINAL, 0, 1);
    }
    // Nothing is sent for an empty list, so no batch is counted.
    if (!out.empty()) ++roundTrips_;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A window gone meanwhile keeps an empty rectangle, which matches nothing.
        if (auto* g = xcb_get_geometry_reply(c_, cookies[i].geometry, nullptr)) {
            out[i].width = g->width;
            out[i].height = g->height;
            std::free(g);
        }
        if (auto* t = xcb_translate_coordinates_reply(c_, cookies[i].origin, nullptr)) {
            out[i].x = t->dst_x;
            out[i].y = t->dst_y;
            std::free(t);
        }
        if (auto* r = xcb_get_property_reply(c_, cookies[i].wmClass, nullptr)) {
            if (r->type == XCB_ATOM_STRING && r->format == 8) {
                const auto* v = static_cast<const char*>(xcb_get_property_value(r));
                const auto n = static_cast<std::size_t>(xcb_get_property_value_length(r));
                // WM_CLASS is "instance\0class\0", and strnlen keeps both searches inside the
                // reply. For "xterm\0XTerm\0", n is 12 and instanceEnd is 5. cls then starts at
                // "XTerm", bounded by 12-5-1=6, which gives 5 bytes. With no NUL inside n,
                // className stays empty.
                const std::size_t instanceEnd = strnlen(v, n);
                if (instanceEnd < n) {
                    const char* cls = v + instanceEnd + 1;
                    out[i].className.assign(cls, strnlen(cls, n - instanceEnd - 1));
                }
            }
            std::free(r);
        }
        if (auto* r = xcb_get_property_reply(c_, cookies[i].pid, nullptr)) {
            // Only a single 32-bit CARDINAL is taken, since the value length is in bytes and must
            // be 4. Anything else leaves pid at 0.
            if (r->type == XCB_ATOM_CARDINAL && r->format == 32 &&
                xcb_get_property_value_length(r) == 4)
                out[i].pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            std::free(r);
        }
    }
    return out;
}

// Index i of the result answers windows[i]. An id of 0 is skipped and keeps empty Names.
std::vector<XWaylandNames::Names> XWaylandNames::read(const std::vector<std::uint32_t>& windows) {
    std::vector<Names> out(windows.size());
    bool any = false;
    for (std::uint32_t w : windows)
        any = any || w != 0;
    // A list holding only zeros never opens an X connection.
    if (!any || !connect()) return out;

    struct Cookies {
        xcb_get_property_cookie_t name, wmClass;
    };
    std::vector<Cookies> cookies(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == 0) continue;
        // 1024 units allow up to 4096 bytes of title, and a longer title comes back cut at that
        // length.
        cookies[i].name = xcb_get_property(c_, 0, windows[i], netWmName_, utf8String_, 0, 1024);
        cookies[i].wmClass =
            xcb_get_property(c_, 0, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
    }
    ++roundTrips_;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == 0) continue;
        // A window gone meanwhile answers with an error, which is an ordinary answer here.
        if (auto* r = xcb_get_property_reply(c_, cookies[i].name, nullptr)) {
            // hasTitle tells an empty _NET_WM_NAME apart from an absent one, which has type 0.
            if (r->type == utf8String_ && r->format == 8) {
                out[i].hasTitle = true;
                out[i].title.assign(static_cast<const char*>(xcb_get_property_value(r)),
                                    static_cast<std::size_t>(xcb_get_property_value_length(r)));
            }
            std::free(r);
        }
        if (auto* r = xcb_get_property_reply(c_, cookies[i].wmClass, nullptr)) {
            if (r->type == XCB_ATOM_STRING && r->format == 8) {
                const auto* v = static_cast<const char*>(xcb_get_property_value(r));
                const auto n = static_cast<std::size_t>(xcb_get_property_value_length(r));
                // "instance\0class\0"
                const std::size_t instanceEnd = strnlen(v, n);
                if (instanceEnd < n) {
                    const char* cls = v + instanceEnd + 1;
                    // hasClass is set only when the instance part ends inside the reply.
                    out[i].hasClass = true;
                    out[i].className.assign(cls, strnlen(cls, n - instanceEnd - 1));
                }
            }
            std::free(r);
        }
    }
    return out;
}

} // namespace winsys::kwin
