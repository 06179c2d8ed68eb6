// SPDX-License-Identifier: MIT
// xwayland_names.cpp: _NET_WM_NAME and WM_CLASS for every X11 window of a snapshot in one batch,
// and the X11 clients by their frames.
#include "xwayland_names.h"

#include "winsys/x11/geometry.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace winsys::xwayland {

namespace {

std::uint32_t atomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    const std::uint32_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

} // namespace

XWaylandNames::~XWaylandNames() {
    if (c_) xcb_disconnect(c_);
}

bool XWaylandNames::connect() {
    if (c_ && !xcb_connection_has_error(c_)) return true;
    if (c_) xcb_disconnect(c_); // XWayland restarted: a new server behind the same display
    c_ = nullptr;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    c_ = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(c_)) return false;
    const auto name = xcb_intern_atom(c_, 0, 12, "_NET_WM_NAME");
    const auto utf8 = xcb_intern_atom(c_, 0, 11, "UTF8_STRING");
    const auto list = xcb_intern_atom(c_, 0, 25, "_NET_CLIENT_LIST_STACKING");
    const auto pid = xcb_intern_atom(c_, 0, 11, "_NET_WM_PID");
    const auto extents = xcb_intern_atom(c_, 0, 18, "_NET_FRAME_EXTENTS");
    const auto shadows = xcb_intern_atom(c_, 0, 18, "_GTK_FRAME_EXTENTS");
    const auto type = xcb_intern_atom(c_, 0, 19, "_NET_WM_WINDOW_TYPE");
    const auto dock = xcb_intern_atom(c_, 0, 24, "_NET_WM_WINDOW_TYPE_DOCK");
    const auto desktop = xcb_intern_atom(c_, 0, 27, "_NET_WM_WINDOW_TYPE_DESKTOP");
    netWmName_ = atomOf(c_, name);
    utf8String_ = atomOf(c_, utf8);
    clientList_ = atomOf(c_, list);
    pid_ = atomOf(c_, pid);
    extents_ = atomOf(c_, extents);
    shadows_ = atomOf(c_, shadows);
    type_ = atomOf(c_, type);
    typeDock_ = atomOf(c_, dock);
    typeDesktop_ = atomOf(c_, desktop);
    ++roundTrips_;
    return netWmName_ && utf8String_;
}

std::vector<XWaylandNames::Names> XWaylandNames::read(const std::vector<std::uint32_t>& windows) {
    std::vector<Names> out(windows.size());
    bool any = false;
    for (std::uint32_t w : windows)
        any = any || w != 0;
    if (!any || !connect()) return out;

    struct Cookies {
        xcb_get_property_cookie_t name, wmClass;
    };
    std::vector<Cookies> cookies(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == 0) continue;
        cookies[i].name = xcb_get_property(c_, 0, windows[i], netWmName_, utf8String_, 0, 1024);
        cookies[i].wmClass =
            xcb_get_property(c_, 0, windows[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
    }
    ++roundTrips_;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i] == 0) continue;
        // A window gone meanwhile answers with an error, which is an ordinary answer here.
        if (auto* r = xcb_get_property_reply(c_, cookies[i].name, nullptr)) {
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
                    out[i].hasClass = true;
                    out[i].className.assign(cls, strnlen(cls, n - instanceEnd - 1));
                }
            }
            std::free(r);
        }
    }
    return out;
}

bool XWaylandNames::desktopsOwn(std::uint32_t window) {
    if (window == 0 || !connect() || !type_) return false;
    const x11::Property type = x11::takeProperty(c_, x11::askProperty(c_, window, type_));
    ++roundTrips_;
    return type.holds(typeDock_) || type.holds(typeDesktop_);
}

std::vector<XWaylandNames::Client> XWaylandNames::clients() {
    std::vector<Client> out;
    if (!connect() || !clientList_) return out;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    auto* list = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root, clientList_, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr);
    ++roundTrips_;
    if (!list) return out;
    if (list->type == XCB_ATOM_WINDOW && list->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        const auto n = static_cast<std::size_t>(xcb_get_property_value_length(list)) / 4;
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i].window = ids[i];
    }
    std::free(list);

    struct Cookies {
        x11::GeometryCookies geometry;
        xcb_get_property_cookie_t pid;
    };
    std::vector<Cookies> cookies(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        cookies[i] = {x11::askGeometry(c_, root, out[i].window, {extents_, shadows_}),
                      x11::askProperty(c_, out[i].window, pid_)};
    ++roundTrips_;
    std::vector<Client> found;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A window gone meanwhile answers with errors and is left out.
        const x11::Geometry g = x11::takeGeometry(c_, cookies[i].geometry);
        const auto pid = x11::takeProperty(c_, cookies[i].pid);
        if (!g.ok) continue;
        Client& c = out[i];
        if (pid.type == XCB_ATOM_CARDINAL && !pid.longs().empty()) c.pid = pid.longs()[0];
        c.frame = x11::outerOf(g);
        found.push_back(c);
    }
    return found;
}

void XWaylandNames::overlayEach(const std::vector<XWaylandWindow*>& windows, const Identity& own) {
    std::vector<std::uint32_t> x11;
    x11.reserve(windows.size());
    for (const XWaylandWindow* w : windows)
        x11.push_back(w->x11);
    const std::vector<Names> names = read(x11);
    for (std::size_t i = 0; i < windows.size() && i < names.size(); ++i) {
        if (names[i].hasTitle) {
            windows[i]->title = names[i].title;
            windows[i]->exactTitle = true;
        }
        if (names[i].hasClass) windows[i]->className = names[i].className;
    }
    for (XWaylandWindow* w : windows)
        w->className = std::string(own.classOf(w->className));
}

} // namespace winsys::xwayland
