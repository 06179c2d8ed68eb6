// SPDX-License-Identifier: MIT
// x11_geometry_test.cpp: the X11 backend's outer frames, moves and resizes, and raises, against the
// X server.
#include "tests/backend/x11_fixture.h"

#include <algorithm>
#include <climits>
#include <cstdio>

using namespace x11backend;

namespace {

// --- geometry -----------------------------------------------------------------------------

TEST_F(X11, WindowRectIsTheOuterFrame) {
    const Handle w = client.create("name=framed x=120 y=80 w=320 h=240 position=1");
    const Handle b = client.create("name=bordered x=60 y=50 w=100 h=90 border=3 position=1");
    client.settle();
    for (Handle h : {w, b}) {
        Rect r;
        ASSERT_TRUE(winsys::GetWindowRect(h, &r));
        EXPECT_EQ(show(r), show(server.outer(h)));
    }
    // The client keeps its own size inside the frame.
    Rect r;
    ASSERT_TRUE(winsys::GetWindowRect(w, &r));
    EXPECT_GE(winsys::widthOf(r), 320);
    EXPECT_GE(winsys::heightOf(r), 240);
    if (!withWm()) {
        EXPECT_EQ(show(r), show(Rect{120, 80, 440, 320}));
    }
}

TEST_F(X11, MoveWindowGivesTheOuterFrameExactlyThatRectangle) {
    const Handle w = client.create("name=mover w=300 h=200");
    const Handle hinted = client.create("name=hinted w=300 h=200 min=150x120 max=400x300");
    client.settle();
    struct Case {
        int x, y, width, height;
    } cases[] = {
        {50, 60, 300, 200}, {0, 0, 120, 90},    {400, 300, 640, 480},
        {7, 9, 333, 211},   {200, 100, 80, 60},
    };
    const auto givenUpBefore = backend_->unsettled();
    const auto tripsBefore = backend_->roundTrips();
    for (const Case& c : cases) {
        ASSERT_TRUE(winsys::MoveWindow(w, c.x, c.y, c.width, c.height, true));
        Rect r;
        ASSERT_TRUE(winsys::GetWindowRect(w, &r));
        // kwin_x11 keeps a framed client at least as high as its title bar (measured with
        // Breeze: 41 pixels, whatever the size asked, and whoever asks).
        int height = c.height;
        if (wm() == "kwin_x11") {
            const auto e = server.extents(w);
            height = std::max(height, 2 * e.top + e.bottom);
        }
        EXPECT_EQ(show(r), show(Rect{c.x, c.y, c.x + c.width, c.y + height}));
        EXPECT_EQ(show(r), show(server.outer(w))) << "the frame the server has";
    }
    std::printf("%zu moves: %llu round trips, %llu waits given up\n", std::size(cases),
                static_cast<unsigned long long>(backend_->roundTrips() - tripsBefore),
                static_cast<unsigned long long>(backend_->unsettled() - givenUpBefore));
    // Size hints may refuse a size: openbox, xfwm4 and kwin_x11 hold the client to its
    // maximum; icewm and fluxbox (measured) let a pager's request through, and with no
    // window manager nobody asks.
    ASSERT_TRUE(winsys::MoveWindow(hinted, 30, 40, 1000, 1000, true));
    Rect r;
    ASSERT_TRUE(winsys::GetWindowRect(hinted, &r));
    EXPECT_EQ(r.Left, 30);
    EXPECT_EQ(r.Top, 40);
    if (wm() == "openbox" || wm() == "xfwm4" || wm() == "kwin_x11") {
        const auto e = server.extents(hinted);
        EXPECT_EQ(winsys::widthOf(r), 400 + e.left + e.right);
        EXPECT_EQ(winsys::heightOf(r), 300 + e.top + e.bottom);
    } else {
        EXPECT_EQ(show(r), show(Rect{30, 40, 1030, 1040}));
    }
    EXPECT_EQ(show(r), show(server.outer(hinted)));
}

TEST_F(X11, MoveWindowSurvivesExtremeArguments) {
    const Handle w = client.create("name=extreme w=300 h=200");
    client.settle();
    struct Case {
        int x, y, width, height;
    } cases[] = {
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {-50, -40, 0, -5},
        {10, 10, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(winsys::MoveWindow(w, c.x, c.y, c.width, c.height, false));
        Rect r;
        ASSERT_TRUE(winsys::GetWindowRect(w, &r));
        // X11 holds 16-bit positions and sizes of at least 1.
        EXPECT_GE(winsys::widthOf(r), 1);
        EXPECT_GE(winsys::heightOf(r), 1);
        EXPECT_GE(r.Left, INT16_MIN - 100);
        EXPECT_LE(r.Right, INT16_MAX + UINT16_MAX + 100);
        // A composited window needs a pixmap of its size, and the server makes none over
        // 32767 on a side: xfwm4 and kwin_x11 then leave the frame as it was, though the
        // client takes the size (measured).
        if (composited() && (winsys::widthOf(r) > INT16_MAX || winsys::heightOf(r) > INT16_MAX))
            continue;
        EXPECT_EQ(show(r), show(server.outer(w)));
    }
    // Tiny sizes leave a 1x1 client inside whatever frame there is.
    ASSERT_TRUE(winsys::MoveWindow(w, 10, 10, 1, 1, true));
    Rect frame;
    ASSERT_TRUE(winsys::GetWindowRect(w, &frame));
    if (!withWm()) {
        EXPECT_EQ(show(frame), show(Rect{10, 10, 11, 11}));
    }
    EXPECT_FALSE(backend_->broken());
}

// --- stacking -----------------------------------------------------------------------------

TEST_F(X11, BringWindowToTopPutsTheWindowAboveAllOthers) {
    const auto mine = client.ok("many 3 name=raise%20# w=200 h=150");
    const Handle iconic = client.create("name=raise%20iconic state=iconic");
    client.settle();
    for (Handle w : {mine[0], mine[2], mine[1], mine[0], iconic}) {
        ASSERT_TRUE(winsys::BringWindowToTop(w));
        std::vector<Handle> all = mine;
        all.push_back(iconic);
        EXPECT_EQ(server.orderTopFirst(all).front(), w) << "raised " << w;
    }
}

TEST_F(X11, BringWindowToTopShowsAWindowMinimisedAfterItWasPicked) {
    const auto mine = client.ok("many 2 name=picked%20# w=200 h=150");
    client.settle();
    client.ok("minimise " + std::to_string(mine[0]));
    client.settle();
    // As a resize with the raise does it: the size first, then the raise.
    Rect r;
    ASSERT_TRUE(winsys::GetWindowRect(mine[0], &r));
    ASSERT_TRUE(winsys::MoveWindow(mine[0], r.Left, r.Top, 260, 190, true));
    ASSERT_TRUE(winsys::BringWindowToTop(mine[0]));
    EXPECT_EQ(server.orderTopFirst(mine).front(), mine[0]);
    EXPECT_FALSE(winsys::IsIconic(mine[0]));
    std::printf("iconified then raised: iconic %d\n", winsys::IsIconic(mine[0]) ? 1 : 0);
}

} // namespace
