// xwayland_names.cpp: _NET_WM_NAME and WM_CLASS for every X11 window of a snapshot in one batch.
#include "xwayland_names.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace winsys::kwin {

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
    netWmName_ = atomOf(c_, name);
    utf8String_ = atomOf(c_, utf8);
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

} // namespace winsys::kwin
