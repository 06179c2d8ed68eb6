// SPDX-License-Identifier: MIT
// x11_fixture.h: what the X11 backend's tests share: the window manager they run under, the
// backend installed once per suite, testclient's windows, the server's own view, and a stand-in
// window manager for a desktop that has none.
//
// Each test program runs inside a virtual desktop made by tools/xdesktop, once per window
// manager; XDESKTOP_WM names it (openbox, icewm, fluxbox, xfwm4, kwin_x11 or none; xfwm4 and
// kwin_x11 with "-composited" too). Windows come from the testclient helper, a separate X
// client as a real application is; what the server
// says is read over a separate connection. What a window manager does differently is written
// down where it matters, as measured.
#pragma once

#include "tests/support/winsys_probe.h"
#include "tests/support/x11_client.h"
#include "winsys/winsys.h"
#include "winsys/x11/x11_backend.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace x11backend {

using testsupport::classOf;
using testsupport::enumerated;
using testsupport::enumeratedAmong;
using testsupport::show;
using testsupport::text;
using winsys::Handle;
using winsys::Rect;
using x11test::Client;
using x11test::Server;

// The window manager, whether its compositor is on or off.
inline std::string wm() {
    const char* name = std::getenv("XDESKTOP_WM");
    const std::string desktop = name ? name : "none";
    return desktop.substr(0, desktop.find("-composited"));
}
// Whether a compositing manager runs (tools/xdesktop's "-composited" desktops).
inline bool composited() {
    const char* name = std::getenv("XDESKTOP_WM");
    return name && std::string(name).find("-composited") != std::string::npos;
}
inline bool withWm() {
    return wm() != "none";
}

class X11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        auto opened = winsys::x11::X11Backend::open(nullptr, &error);
        ASSERT_TRUE(opened) << error;
        // A loaded machine (tests run in parallel) may keep the window manager from
        // answering within the wait a user gets.
        opened->setSettleTimeout(10000, 1500);
        backend_ = opened.get();
        winsys::install(std::move(opened));
    }
    static void TearDownTestSuite() {
        winsys::install(nullptr);
        backend_ = nullptr;
    }
    static inline winsys::x11::X11Backend* backend_ = nullptr;
    Client client;
    Server server;
};

// A stand-in window manager on a desktop that has none: a live check window, lists on the
// root written by the test, and frames it reparents clients into, as a real one would.
class StandIn {
public:
    StandIn() : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        check_ = atom("_NET_SUPPORTING_WM_CHECK");
        self_ = window(root_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, self_, check_, XCB_ATOM_WINDOW, 32, 1,
                            &self_);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, check_, XCB_ATOM_WINDOW, 32, 1,
                            &self_);
        sync();
    }
    ~StandIn() {
        for (const char* name :
             {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"})
            xcb_delete_property(c_, root_, atom(name));
        sync();
        xcb_disconnect(c_); // its frames go with it, and the clients in them
    }
    xcb_window_t root() const { return root_; }
    // A new window (a frame, a virtual root) inside parent, mapped, on top of its siblings.
    xcb_window_t window(xcb_window_t parent) {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent, 0, 0, 400, 300, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c_, w);
        return w;
    }
    void reparent(xcb_window_t w, xcb_window_t into) { xcb_reparent_window(c_, w, into, 5, 20); }
    // Writes a list property on the root, bottom first; an empty list removes it.
    void list(const char* name, const std::vector<Handle>& bottomFirst) {
        if (bottomFirst.empty()) {
            xcb_delete_property(c_, root_, atom(name));
        } else {
            const std::vector<xcb_window_t> ids(bottomFirst.begin(), bottomFirst.end());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom(name), XCB_ATOM_WINDOW, 32,
                                static_cast<std::uint32_t>(ids.size()), ids.data());
        }
        sync();
    }
    void raise(xcb_window_t w) {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_atom_t atom(const char* name) { return testsupport::internAtom(c_, name); }
    xcb_connection_t* c_;
    xcb_window_t root_ = 0, self_ = 0;
    xcb_atom_t check_ = 0;
};

} // namespace x11backend
