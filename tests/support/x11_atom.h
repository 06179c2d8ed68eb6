// SPDX-License-Identifier: MIT
// x11_atom.h: one atom interned in its own round trip, for the tests and their X11 helpers.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace testsupport {

// The atom of name, or XCB_ATOM_NONE when the server has no answer; with onlyIfExists an atom
// nobody has interned yet stays XCB_ATOM_NONE too, and the server makes none.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists = false) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

} // namespace testsupport
