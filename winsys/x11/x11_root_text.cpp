// SPDX-License-Identifier: MIT
// x11_root_text.cpp: reads one text property of the root window, for start-up's questions.
#include "x11_backend.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace winsys::x11 {

bool X11Backend::rootText(const char* property, std::string& out) {
    if (broken()) return false;
    auto* atom = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 1, static_cast<std::uint16_t>(std::strlen(property)), property),
        nullptr);
    ++roundTrips_;
    const xcb_atom_t name = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(atom);
    // Only-if-exists: an atom nobody interned names no property anywhere.
    if (name == XCB_ATOM_NONE) return false;
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1u << 16), nullptr);
    ++roundTrips_;
    const bool found = reply && reply->type != XCB_ATOM_NONE && reply->format == 8;
    if (found) {
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        out.assign(bytes, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        out = out.substr(0, out.find('\0'));
    }
    std::free(reply);
    return found;
}

} // namespace winsys::x11
