// SPDX-License-Identifier: MIT
// x11_list_test.cpp: the X11 backend's enumeration and search as the list refresh uses them,
// windows coming and going, and windows that vanish under it, against the X server.
#include "tests/backend/x11_fixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace x11backend;

namespace {

// --- enumeration and search ---------------------------------------------------------------

TEST_F(X11, EnumerationListsWindowsTopFirstAsTheServerStacksThem) {
    const auto mine = client.ok("many 4 name=stack%20#");
    ASSERT_EQ(mine.size(), 4u);
    client.settle();
    // Unmapped windows are listed too when there is no window manager; with one, only
    // the managed ones. Either way the order is the server's.
    EXPECT_EQ(enumeratedAmong(mine), server.orderTopFirst(mine));
    for (Handle w : {mine[1], mine[3], mine[0]}) {
        ASSERT_TRUE(winsys::BringWindowToTop(w));
        const auto order = enumeratedAmong(mine);
        ASSERT_FALSE(order.empty());
        EXPECT_EQ(order.front(), w);
        EXPECT_EQ(order, server.orderTopFirst(mine));
    }
}

TEST_F(X11, EnumerationStopsWhenTheCallbackSaysSo) {
    client.ok("many 3 name=stop%20#");
    client.settle();
    int calls = 0;
    EXPECT_TRUE(winsys::EnumWindows(
        [](Handle, std::intptr_t p) { return ++*reinterpret_cast<int*>(p) < 2 ? 1 : 0; },
        reinterpret_cast<std::intptr_t>(&calls)));
    EXPECT_EQ(calls, 2);
}

TEST_F(X11, FindWindowFindsTheFirstWholeTitleInEnumerationOrder) {
    const Handle lower = client.create("name=Twin instance=t class=Lower");
    const Handle upper = client.create("name=Twin instance=t class=Upper");
    const Handle hidden = client.create("name=Hidden%20one state=withdrawn");
    client.settle();
    winsys::BringWindowToTop(upper);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin"), upper);
    winsys::BringWindowToTop(lower);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin"), lower);
    EXPECT_EQ(winsys::FindWindowA("Upper", "Twin"), upper);
    EXPECT_EQ(winsys::FindWindowA("Nobody", "Twin"), 0u);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twi"), 0u);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin "), 0u);
    // A window the window manager does not list is found only where it is listed.
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Hidden one"), withWm() ? 0u : hidden);
}

// The titles the list would show: titled, visible, not minimised, not the utility's own.
std::vector<std::string> listedTitles() {
    std::vector<std::string> out;
    winsys::EnumWindows(
        [](Handle w, std::intptr_t p) {
            char title[256];
            if (winsys::GetWindowTextA(w, title, 255) == 0 || winsys::IsIconic(w) ||
                !winsys::IsWindowVisible(w))
                return 1;
            if (classOf(w) == "THauptform") return 1;
            reinterpret_cast<std::vector<std::string>*>(p)->emplace_back(title);
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&out));
    return out;
}

TEST_F(X11, WithNoProgramButTheWindowManagerTheListIsEmpty) {
    // The window manager's own helper windows (xfwm4 maps a titled 5x5 one at -1000,-1000
    // and sets no stacking list until it manages two clients) are no program's windows.
    client.ok("sync");
    EXPECT_EQ(listedTitles(), std::vector<std::string>{});
}

TEST_F(X11, OverrideRedirectWindowsAreNeverListed) {
    const Handle menu = client.create("name=a%20menu override=1 x=10 y=10 w=80 h=120");
    const Handle normal = client.create("name=a%20program");
    client.settle();
    const auto all = enumerated();
    EXPECT_EQ(std::count(all.begin(), all.end(), menu), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), normal), 1);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "a menu"), 0u);
}

TEST_F(X11, WindowsComingAndGoingDuringRefreshesAreNeverFatal) {
    // Two windows stay; beside them another program makes, raises and destroys windows as
    // fast as it can, so frames appear and vanish between the batches of a refresh.
    const Handle lower = client.create("name=stays%20lower");
    const Handle upper = client.create("name=stays%20upper");
    client.settle();
    ASSERT_TRUE(winsys::BringWindowToTop(upper));
    std::atomic<bool> stop{false};
    // A few hundred windows, at a pace window managers keep up with: flooded with thousands,
    // kwin_x11 (measured) left the next tests' windows unmanaged for minutes.
    std::thread churn([&stop] {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        std::vector<xcb_window_t> alive;
        const char title[] = "churn";
        for (int i = 0; i < 400 && !stop && !xcb_connection_has_error(c); ++i) {
            const xcb_window_t w = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 10 * (i % 50), 20, 60, 40,
                              0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                sizeof title - 1, title);
            xcb_map_window(c, w);
            alive.push_back(w);
            if (alive.size() > 1) {
                const std::uint32_t above = XCB_STACK_MODE_ABOVE;
                xcb_configure_window(c, alive[alive.size() / 2], XCB_CONFIG_WINDOW_STACK_MODE,
                                     &above);
            }
            if (alive.size() > 6) {
                xcb_destroy_window(c, alive.front());
                alive.erase(alive.begin());
            }
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        xcb_disconnect(c);
    });
    int refreshes = 0, bothInOrder = 0;
    for (; refreshes < 150; ++refreshes) {
        const auto all = enumerated();
        std::vector<Handle> sorted = all;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
            << "a window listed twice";
        const auto mine = enumeratedAmong({lower, upper});
        if (mine == std::vector<Handle>{upper, lower}) ++bothInOrder;
        listedTitles();
        winsys::FindWindowA(nullptr, "churn");
    }
    stop = true;
    churn.join();
    EXPECT_FALSE(backend_->broken());
    // The next tests want a window manager that has caught up.
    for (int i = 0; i < 600; ++i) {
        const auto left = server.clientList();
        if (std::all_of(left.begin(), left.end(),
                        [&](Handle w) { return w == lower || w == upper; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Nobody touched the two: every refresh has to show them, in their order.
    EXPECT_EQ(bothInOrder, refreshes);
}

TEST_F(X11, TheServersStackingOrderWinsOverTheWindowManagersList) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties to itself";
    const auto c = client.ok("many 6 name=standin%20#");
    const Handle twin = client.create("name=Twin"), twinOlder = c[0];
    client.ok("set " + std::to_string(twinOlder) + " name=Twin");
    client.settle();
    StandIn wm;
    // c0 reparented twice (nested frames), c1 in one frame, c2 left alone, c3 and c4 in a
    // virtual root (one window among the root's children holds both), c5 gone.
    const xcb_window_t outer0 = wm.window(wm.root()), inner0 = wm.window(outer0);
    wm.reparent(c[0], inner0);
    const xcb_window_t frame1 = wm.window(wm.root());
    wm.reparent(c[1], frame1);
    const xcb_window_t virtualRoot = wm.window(wm.root());
    wm.reparent(c[3], virtualRoot);
    wm.reparent(c[4], virtualRoot);
    client.ok("destroy " + std::to_string(c[5]));
    client.ok("sync");
    // The list says creation order; the server, bottom first: c2, twin, c0, virtual root,
    // c1's frame.
    for (xcb_window_t w : {xcb_window_t(c[2]), xcb_window_t(twin), outer0, virtualRoot, frame1})
        wm.raise(w);
    const std::vector<Handle> listed = {c[0], c[1], c[2], c[3], c[4], c[5], twin};
    wm.list("_NET_CLIENT_LIST_STACKING", listed);
    const std::vector<Handle> expected = {c[1], c[4], c[3], c[0], twin, c[2]};
    EXPECT_EQ(enumerated(), expected) << "top first; c3 and c4 as the list has them";
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin"), twinOlder) << "the upper of two";

    // Raised the other, the other is found; and so from the mere client list.
    wm.raise(twin);
    EXPECT_EQ(enumerated().front(), twin);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin"), twin);
    wm.list("_NET_CLIENT_LIST_STACKING", {});
    wm.list("_NET_CLIENT_LIST", listed);
    const std::vector<Handle> fromClientList = {twin, c[1], c[4], c[3], c[0], c[2]};
    EXPECT_EQ(enumerated(), fromClientList);

    // With neither list, the window manager has no clients: the root's titled children
    // (c2, twin) are not listed for it.
    wm.list("_NET_CLIENT_LIST", {});
    EXPECT_EQ(enumerated(), std::vector<Handle>{});
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin"), 0u);
}

// --- vanished windows ---------------------------------------------------------------------

TEST_F(X11, AVanishedWindowIsAnOrdinaryAnswer) {
    const Handle w = client.create("name=Ephemeral instance=e class=Eph");
    client.settle();
    client.ok("destroy " + std::to_string(w));
    client.ok("sync");

    char buffer[16] = "untouched";
    EXPECT_EQ(winsys::GetWindowTextA(w, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(classOf(w), "");
    EXPECT_FALSE(winsys::IsIconic(w));
    EXPECT_FALSE(winsys::IsWindowVisible(w));
    Rect r{1, 2, 3, 4};
    EXPECT_FALSE(winsys::GetWindowRect(w, &r));
    EXPECT_EQ(show(r), show(Rect{1, 2, 3, 4}));
    EXPECT_FALSE(winsys::MoveWindow(w, 10, 10, 100, 100, true));
    EXPECT_FALSE(winsys::BringWindowToTop(w));
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Ephemeral"), 0u);
    EXPECT_FALSE(backend_->broken());
}

TEST_F(X11, WindowVanishingDuringAnEnumerationKeepsItsSnapshot) {
    const auto mine = client.ok("many 2 name=vanish%20#");
    client.settle();
    struct State {
        Client* client;
        std::vector<Handle> mine;
        std::string titleAfter;
        bool rectAfter = true;
        bool done = false;
    } s{&client, mine, {}, true, false};
    winsys::EnumWindows(
        [](Handle w, std::intptr_t p) {
            auto* s = reinterpret_cast<State*>(p);
            if (s->done || std::find(s->mine.begin(), s->mine.end(), w) == s->mine.end()) return 1;
            // The first of mine seen: destroy it for real, then ask about it.
            s->client->ok("destroy " + std::to_string(w));
            s->client->ok("sync");
            s->titleAfter = text(w);
            Rect r;
            s->rectAfter = winsys::GetWindowRect(w, &r);
            s->done = true;
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&s));
    ASSERT_TRUE(s.done);
    EXPECT_EQ(s.titleAfter.substr(0, 7), "vanish ") << "the list reads one consistent snapshot";
    EXPECT_FALSE(s.rectAfter) << "geometry is always read afresh";
}

} // namespace
