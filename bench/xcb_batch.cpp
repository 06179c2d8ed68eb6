// SPDX-License-Identifier: MIT
// xcb_batch.cpp: the limit for a refresh: plain xcb, the client list, then every property the list
// reads in one batch.
//
// No snapshot, no checks beyond the list's own rule: atoms (one round trip), the window
// manager's stacking list (one), then attributes, _NET_WM_NAME, WM_NAME, WM_CLASS,
// WM_STATE, _NET_WM_STATE and _NET_WM_WINDOW_TYPE of every window (one).
// --frames: the limit for a list that shows frames too (tolvarinsketta-cli list): every window's
// geometry, its position on the root, _NET_FRAME_EXTENTS and _GTK_FRAME_EXTENTS in the same batch.
// --report prints "listed N round_trips 3".
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;

// One property reply as its type, its format and its raw value bytes. When the reply failed or the
// window lacks the property, type stays XCB_ATOM_NONE and format stays 0, so every later format
// check turns it down.
struct Prop {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;
};

// Blocks for the reply to a request that was sent earlier. A null reply gives an empty Prop. The
// value is copied before the reply is freed.
Prop take(xcb_get_property_cookie_t cookie) {
    Prop p;
    xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
    if (r && r->type != XCB_ATOM_NONE) {
        p.type = r->type;
        p.format = r->format;
        p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r)),
                       static_cast<std::size_t>(xcb_get_property_value_length(r)));
    }
    std::free(r);
    return p;
}

// Reads a format-32 value as an array of 32-bit atoms and reports whether a or b is among them.
// Any other format never matches, and a tail of fewer than four bytes is skipped. Twelve bytes,
// for example, are read at offsets 0, 4 and 8.
bool holds(const Prop& p, xcb_atom_t a, xcb_atom_t b = XCB_ATOM_NONE) {
    if (p.format != 32) return false;
    for (std::size_t i = 0; i + 4 <= p.bytes.size(); i += 4) {
        xcb_atom_t v;
        std::memcpy(&v, p.bytes.data() + i, 4);
        if (v == a || (b != XCB_ATOM_NONE && v == b)) return true;
    }
    return false;
}

// Only sends the request; take reads the answer. It asks for any type from offset 0. The length is
// counted in 32-bit units, so 0x3FFFFFFF asks for the whole value.
xcb_get_property_cookie_t ask(xcb_window_t w, xcb_atom_t a) {
    return xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x3FFFFFFF);
}

} // namespace

int main(int argc, char** argv) {
    bool report = false, frames = false;
    // Each flag may appear anywhere among the arguments, once or more. Other arguments are
    // ignored.
    for (int i = 1; i < argc; ++i) {
        report = report || std::strcmp(argv[i], "--report") == 0;
        frames = frames || std::strcmp(argv[i], "--frames") == 0;
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    const char* names[] = {"_NET_CLIENT_LIST_STACKING",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "WM_STATE",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DESKTOP",
                           "_NET_WM_WINDOW_TYPE_DOCK",
                           "_NET_FRAME_EXTENTS",
                           "_GTK_FRAME_EXTENTS"};
    constexpr std::size_t kAtoms = sizeof names / sizeof names[0];
    // Every intern request goes out before any reply is read, so all eleven atoms cost one round
    // trip.
    xcb_intern_atom_cookie_t ac[kAtoms];
    for (std::size_t i = 0; i < kAtoms; ++i)
        ac[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atom[kAtoms];
    for (std::size_t i = 0; i < kAtoms; ++i) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, ac[i], nullptr);
        atom[i] = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
    }
    // These indices must follow the order of names above.
    const xcb_atom_t stacking = atom[0], netName = atom[1], utf8 = atom[2], wmState = atom[3],
                     netState = atom[4], hidden = atom[5], type = atom[6], desktop = atom[7],
                     dock = atom[8], frameExtents = atom[9], shadows = atom[10];

    // This is the second round trip. A missing list gives no bytes, so windows is empty and
    // nothing is listed.
    const Prop list = take(ask(root, stacking));
    std::vector<xcb_window_t> windows(list.bytes.size() / 4);
    std::memcpy(windows.data(), list.bytes.data(), windows.size() * 4);

    struct Cookies {
        xcb_get_window_attributes_cookie_t attrs;
        xcb_get_property_cookie_t netName, name, cls, state, netState, type;
        // The frame cookies start zeroed because they are filled in only with --frames.
        xcb_get_geometry_cookie_t geometry{};
        xcb_translate_coordinates_cookie_t origin{};
        xcb_get_property_cookie_t frame{}, shadows{};
    };
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    // The cookies keep this order, so the titles come out topmost first.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) { // top first
        cookies.push_back({xcb_get_window_attributes(c, *it), ask(*it, netName),
                           ask(*it, XCB_ATOM_WM_NAME), ask(*it, XCB_ATOM_WM_CLASS),
                           ask(*it, wmState), ask(*it, netState), ask(*it, type)});
        if (frames) {
            Cookies& k = cookies.back();
            k.geometry = xcb_get_geometry(c, *it);
            k.origin = xcb_translate_coordinates(c, *it, root, 0, 0);
            k.frame = ask(*it, frameExtents);
            k.shadows = ask(*it, shadows);
        }
    }
    // One flush sends the whole batch. The replies below are read in the order they were asked
    // for, which makes the third round trip.
    xcb_flush(c);

    std::vector<std::string> titles;
    for (const Cookies& k : cookies) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, k.attrs, nullptr);
        const bool exists = a != nullptr;
        const std::uint8_t mapState = a ? a->map_state : 0;
        std::free(a);
        // Every reply is taken before any skip below, so no reply of a skipped window is left
        // queued.
        const Prop n = take(k.netName), o = take(k.name), cl = take(k.cls), s = take(k.state),
                   ns = take(k.netState), t = take(k.type);
        bool framed = true;
        if (frames) {
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, k.geometry, nullptr);
            xcb_translate_coordinates_reply_t* at =
                xcb_translate_coordinates_reply(c, k.origin, nullptr);
            // The extents are read as the list reads them; a window without either has none.
            take(k.frame);
            take(k.shadows);
            framed = g && at;
            std::free(g);
            std::free(at);
        }
        if (!exists || !framed) continue;
        std::string title;
        // _NET_WM_NAME counts only as 8-bit UTF8_STRING. Otherwise WM_NAME is used if it is 8-bit,
        // whatever its type.
        if (n.type == utf8 && n.format == 8)
            title = n.bytes;
        else if (o.format == 8)
            title = o.bytes;
        if (title.empty()) continue;
        std::uint32_t state = 0;
        if (s.format == 32 && s.bytes.size() >= 4) std::memcpy(&state, s.bytes.data(), 4);
        if (state == 3 || holds(ns, hidden)) continue; // iconic
        if (holds(t, desktop, dock)) continue;
        // With WM_STATE present, state 0 is skipped. Without it, the map state decides, and an
        // unmapped window is left out.
        if (s.format == 32 ? state == 0 : mapState == XCB_MAP_STATE_UNMAPPED) continue;
        // WM_CLASS holds the instance, then the class, each ending in NUL. For "xterm\0XTerm\0",
        // nul is 5 and the next NUL is at 11, so substr(6, 5) gives "XTerm". With no NUL at all,
        // the class is empty.
        const std::size_t nul = cl.bytes.find('\0');
        const std::string cls =
            nul == std::string::npos
                ? ""
                : cl.bytes.substr(nul + 1, cl.bytes.find('\0', nul + 1) - nul - 1);
        if (cls == "TApplication" || cls == "THauptform" || cls == "Progman") continue;
        // Titles keep at most their first 254 bytes.
        titles.push_back(title.substr(0, 254));
    }
    // The count of three is fixed: the atoms, the stacking list, and the property batch.
    if (report) std::printf("listed %zu round_trips 3\n", titles.size());
    xcb_disconnect(c);
    return 0;
}
