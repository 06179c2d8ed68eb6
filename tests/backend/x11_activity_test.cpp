// SPDX-License-Identifier: MIT
// x11_activity_test.cpp: the X11 backend's active window where no window manager keeps it, and
// its wait for the window list to change, woken by the server's events, against the X server.
#include "tests/backend/x11_fixture.h"

#include <thread>

using namespace x11backend;

namespace {

// Far beyond the test's own ctest TIMEOUT: a wait that heard nothing fails the run.
constexpr int kLongerThanTheTest = 30 * 60 * 1000;

TEST_F(X11, AWaitReturnsWhenAWindowComesOrGoes) {
    // A backend of its own, as a command-line wait has: listening on the root stays on.
    std::string error;
    const auto watcher = winsys::x11::X11Backend::open(nullptr, &error);
    ASSERT_TRUE(watcher) << error;
    const auto listed = [&](Handle w) { return w != 0 && watcher->find(nullptr, "awaited") == w; };
    watcher->awaitChange(kLongerThanTheTest); // starts listening, returns at once
    watcher->awaitChange(0);                  // and a zero timeout does not wait

    // Another program maps a window while the wait waits; each return is followed by a look,
    // as a caller does, until the window is listed.
    Handle made = 0;
    std::thread maker([&] { made = client.create("name=awaited w=80 h=60"); });
    while (watcher->find(nullptr, "awaited") == 0)
        watcher->awaitChange(kLongerThanTheTest);
    maker.join();
    EXPECT_TRUE(listed(made));

    // And gone again: the window manager's list, or the root's children, change once more.
    client.send("destroy " + std::to_string(made));
    client.ok("sync");
    while (watcher->find(nullptr, "awaited") != 0)
        watcher->awaitChange(kLongerThanTheTest);
    EXPECT_FALSE(listed(made));
}

TEST_F(X11, WithNoWindowManagerTheActiveWindowIsTheListedOneWithTheInputFocus) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties and the focus to itself";
    const Handle a = client.create("name=focus%20a w=100 h=80");
    const Handle b = client.create("name=focus%20b x=200 w=100 h=80");
    client.settle();
    // A connection of the test's own: a child inside b, and the root's active-window property
    // as a window manager that died leaves it, naming b.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_window_t inside = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, inside, b, 5, 5, 20, 20, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, inside);
    const auto focusOn = [&](xcb_window_t w) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    };
    const xcb_atom_t active = testsupport::internAtom(c, "_NET_ACTIVE_WINDOW");

    struct Case {
        const char* what;
        xcb_window_t focus;
        bool staleNamesB;
        Handle active;
    } cases[] = {
        {"the focus in a", a, false, a},
        {"the focus in a child of b", inside, false, b},
        {"a stale property naming b, the focus in a", a, true, a},
        {"the focus following the pointer", XCB_INPUT_FOCUS_POINTER_ROOT, false, 0},
        {"no focus", XCB_NONE, true, 0},
    };
    for (const Case& k : cases) {
        if (k.staleNamesB)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &b);
        else
            xcb_delete_property(c, root, active);
        focusOn(k.focus);
        EXPECT_EQ(winsys::ActiveWindow(), k.active) << k.what;
    }

    // A live window manager's property is believed, wherever the focus is.
    {
        StandIn wm;
        wm.list("_NET_CLIENT_LIST_STACKING", {a, b});
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, active, XCB_ATOM_WINDOW, 32, 1, &b);
        focusOn(a);
        EXPECT_EQ(winsys::ActiveWindow(), b) << "as the window manager says";
        xcb_delete_property(c, root, active);
        focusOn(XCB_INPUT_FOCUS_POINTER_ROOT);
    }
    xcb_disconnect(c);
}

} // namespace
