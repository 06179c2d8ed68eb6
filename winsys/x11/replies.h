// SPDX-License-Identifier: MIT
// replies.h: checked xcb replies, whole properties and the window manager's client messages.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace winsys::x11 {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// The reply to a request sent with a reply, or null. Its error (BadWindow for a window
// that vanished) is taken here, so it never lands among the events: for this backend a
// vanished window is an ordinary answer.
template <class T, class Cookie>
Reply<T> take(xcb_connection_t* c, T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
              Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<T> r(reply(c, cookie, &error));
    std::free(error);
    return r;
}

struct Property {
    bool present = false;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;

    // The values of a 32-bit property (windows, atoms, cardinals); none for any other.
    std::vector<std::uint32_t> longs() const;
    bool holds(xcb_atom_t atom) const;
};

// Asks for the whole property, whatever its type.
xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom);
// Asks only whether the property exists (no value comes back).
xcb_get_property_cookie_t askPresence(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom);
// An error, or a property that is not set, is an absent one.
Property takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie);

struct Tree {
    bool ok = false;
    xcb_window_t parent = 0;
    std::vector<xcb_window_t> children; // bottom to top, as the server lists them
};

Tree takeTree(xcb_connection_t* c, xcb_query_tree_cookie_t cookie);

// The requests for one window's facts (X11Backend::Facts), sent and not yet read.
struct FactCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t netName, wmClass, wmState, netState, type;
};

// Whether the check window the root's _NET_SUPPORTING_WM_CHECK names is alive, given that
// window's own _NET_SUPPORTING_WM_CHECK: a window manager that died leaves the root's
// property behind, but its check window, owned by its connection, went with it.
bool checkWindowAlive(const std::vector<std::uint32_t>& rootCheck, const Property& selfCheck);

// Sends an EWMH request about window to the window manager: a 32-bit client message of
// this type to the root, for whoever redirects its substructure.
void sendClientMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                       const std::array<std::uint32_t, 5>& data);

} // namespace winsys::x11
