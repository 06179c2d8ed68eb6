// SPDX-License-Identifier: MIT
// replies.cpp: checked xcb replies, whole properties and the window manager's client messages.
#include "replies.h"

#include <algorithm>
#include <cstring>

namespace winsys::x11 {

namespace {
// Asks for a whole property in one go: the server sends what there is, so no window
// list or title is ever cut short (4 * this still fits the protocol's 32 bits).
constexpr std::uint32_t kWhole = 0x3FFFFFFF;
} // namespace

std::vector<std::uint32_t> Property::longs() const {
    std::vector<std::uint32_t> out;
    if (format != 32) return out;
    out.resize(bytes.size() / 4);
    // An empty vector's data() may be null, which memcpy must never get.
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

bool Property::holds(xcb_atom_t atom) const {
    const std::vector<std::uint32_t> values = longs();
    return std::find(values.begin(), values.end(), atom) != values.end();
}

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
    return xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kWhole);
}

xcb_get_property_cookie_t askPresence(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
    return xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
}

Property takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    Property p;
    const auto r = take(c, xcb_get_property_reply, cookie);
    if (!r || r->type == XCB_ATOM_NONE) return p;
    p.present = true;
    p.type = r->type;
    p.format = r->format;
    const int length = xcb_get_property_value_length(r.get());
    if (length > 0)
        p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(length));
    return p;
}

Tree takeTree(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
    Tree t;
    const auto r = take(c, xcb_query_tree_reply, cookie);
    if (!r) return t;
    t.ok = true;
    t.parent = r->parent;
    const xcb_window_t* kids = xcb_query_tree_children(r.get());
    t.children.assign(kids, kids + xcb_query_tree_children_length(r.get()));
    return t;
}

bool checkWindowAlive(const std::vector<std::uint32_t>& rootCheck, const Property& selfCheck) {
    const std::vector<std::uint32_t> self = selfCheck.longs();
    return !rootCheck.empty() && !self.empty() && self[0] == rootCheck[0];
}

void sendClientMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                       const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = type;
    std::copy(data.begin(), data.end(), m.data.data32);
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
}

} // namespace winsys::x11
