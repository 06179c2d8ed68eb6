// SPDX-License-Identifier: MIT
// x11_tests.cpp: the nine operations over the real X11 backend, checked against the X server.
//
// Runs inside a virtual desktop made by tools/xdesktop, once per window manager; XDESKTOP_WM
// names it (openbox, icewm, fluxbox, xfwm4, kwin_x11, none). Windows come from the testclient
// helper, a separate X client as a real application is; what the server says is read over a
// separate connection. What a window manager does differently is written down where it
// matters, as measured.
#include "tests/support/winsys_probe.h"
#include "tests/support/x11_client.h"
#include "winsys/winsys.h"
#include "winsys/x11/title_text.h"
#include "winsys/x11/x11_backend.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testsupport::classOf;
using testsupport::enumerated;
using testsupport::enumeratedAmong;
using testsupport::text;
using winsys::Handle;
using winsys::Rect;
using x11test::Client;
using x11test::Server;

namespace {

std::string wm() {
    const char* name = std::getenv("XDESKTOP_WM");
    return name ? name : "none";
}
bool withWm() {
    return wm() != "none";
}

std::string show(const Rect& r) {
    std::ostringstream s;
    s << "(" << r.Left << "," << r.Top << ")-(" << r.Right << "," << r.Bottom << ")";
    return s.str();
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
    static winsys::x11::X11Backend* backend_;
    Client client;
    Server server;
};
winsys::x11::X11Backend* X11::backend_ = nullptr;

// --- titles and classes -------------------------------------------------------------------

TEST_F(X11, TitlesComeFromNetWmNameElseConvertedWmName) {
    struct Case {
        const char* options;
        std::string expected;
    } cases[] = {
        {"name=Plain%20title", "Plain title"},
        {"name=K%C3%B6ln%20%E6%9D%B1%E4%BA%AC", "K\xC3\xB6ln \xE6\x9D\xB1\xE4\xBA\xAC"},
        {"wmname=K%F6ln%20%A9", "K\xC3\xB6ln \xC2\xA9"},            // Latin-1 STRING
        {"wmname8=%E6%9D%B1%E4%BA%AC", "\xE6\x9D\xB1\xE4\xBA\xAC"}, // UTF8_STRING WM_NAME
        {"name=Net%20name wmname=Old%20name", "Net name"},          // _NET_WM_NAME wins
        {"instance=untitled", ""},
    };
    std::vector<std::pair<Handle, std::string>> made;
    for (const Case& c : cases)
        made.emplace_back(client.create(c.options), c.expected);
    client.settle();

    for (auto& [w, expected] : made)
        EXPECT_EQ(text(w), expected) << "fresh read of " << w;
    // The same answers from the snapshot an enumeration reads them from.
    struct Seen {
        std::vector<std::pair<Handle, std::string>>* made;
        int checked = 0;
    } seen{&made};
    winsys::EnumWindows(
        [](Handle w, std::intptr_t p) {
            auto* s = reinterpret_cast<Seen*>(p);
            for (auto& [mine, expected] : *s->made)
                if (mine == w) {
                    EXPECT_EQ(text(w), expected) << "snapshot read of " << w;
                    ++s->checked;
                }
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&seen));
    EXPECT_EQ(seen.checked, static_cast<int>(made.size()));
}

TEST(X11TitleText, EachEncodingBecomesUtf8UpToTheFirstNul) {
    using winsys::x11::TitleEncoding;
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        TitleEncoding encoding;
        std::string expected;
    } cases[] = {
        {std::string("K\xC3\xB6ln\0rest", 9), TitleEncoding::Utf8, "K\xC3\xB6ln"},
        {"K\xF6ln \xA9", TitleEncoding::Latin1, "K\xC3\xB6ln \xC2\xA9"},
        {std::string("\xE9\0\xE9", 3), TitleEncoding::Latin1, "\xC3\xA9"},
        {"plain", TitleEncoding::CompoundText, "plain"},
        {"\xE9t\xE9", TitleEncoding::CompoundText, "\xC3\xA9t\xC3\xA9"}, // Latin-1 by default
        // UTF-8 between ESC % G and ESC % @, Latin-1 after it.
        {"\x1B%G\xE6\x9D\xB1\x1B%@\xE9", TitleEncoding::CompoundText, "\xE6\x9D\xB1\xC3\xA9"},
        // Another set (JIS X 0208 in GR): each byte above ASCII is U+FFFD, ASCII stays.
        {"\x1B$)B\xB5\xFE"
         "a",
         TitleEncoding::CompoundText, fffd + fffd + "a"},
        // Latin-1 designated again, in GL and in GR.
        {"\x1B$)B\xB5\x1B-A\xE9", TitleEncoding::CompoundText, fffd + "\xC3\xA9"},
        {"\x1B$)B\xB5\x1B(B\xE9", TitleEncoding::CompoundText, fffd + "\xC3\xA9"},
        {"ab\x1B", TitleEncoding::CompoundText, "ab"}, // an escape cut short
        {"ab\x1B%", TitleEncoding::CompoundText, "ab"},
        {std::string("a\0\x1B%Gb", 6), TitleEncoding::CompoundText, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(winsys::x11::titleFrom(c.bytes, c.encoding), c.expected)
            << "bytes " << ::testing::PrintToString(c.bytes);
}

TEST_F(X11, LongTitlesAreCutBetweenCharacters) {
    std::string e, a;
    for (int i = 0; i < 200; ++i)
        e += "%C3%A9"; // é, two bytes
    for (int i = 0; i < 100; ++i)
        a += "%E3%81%82"; // あ, three bytes
    const Handle two = client.create("name=x" + e);
    const Handle three = client.create("name=" + a);
    const Handle four = client.create("name=xy%F0%9F%98%80%F0%9F%98%80");
    client.settle();
    struct Case {
        Handle window;
        int maxCount;
        std::size_t expectedBytes;
    } cases[] = {
        {two, 255, 253},   // "x" + 126 é; the 127th would end at byte 255
        {two, 256, 255},   // exactly 127 é fit in 255 bytes
        {three, 255, 252}, // 84 あ
        {four, 5, 2},      // no room for the four-byte emoji
        {four, 7, 6},      {four, 1, 0},
    };
    for (const Case& c : cases) {
        const std::string got = text(c.window, c.maxCount);
        EXPECT_EQ(got.size(), c.expectedBytes) << "maxCount " << c.maxCount;
        std::string whole = text(c.window, 4096);
        EXPECT_EQ(whole.substr(0, got.size()), got);
    }
}

TEST_F(X11, ClassNameIsTheClassPartOfWmClass) {
    const Handle a = client.create("name=A instance=alpha class=Alpha%20Class");
    const Handle none = client.create("name=B");
    client.settle();
    EXPECT_EQ(classOf(a), "Alpha Class");
    EXPECT_EQ(classOf(none), "");
}

// --- states -------------------------------------------------------------------------------

TEST_F(X11, IconicAndVisibleFollowTheDesktopState) {
    struct Case {
        const char* what;
        const char* options;
        const char* then; // a command on the window after it is managed, or null
        bool iconic, visible;
    } cases[] = {
        {"normal", "name=normal", nullptr, false, true},
        // Without a window manager nobody acts on an initial IconicState: the window maps.
        {"initially iconic", "name=iconic state=iconic", nullptr, withWm(), true},
        {"iconified later", "name=later", "iconify", withWm(), true},
        {"never mapped", "name=withdrawn state=withdrawn", nullptr, false, false},
        {"withdrawn later", "name=gone", "unmap", false, false},
        {"dock", "name=dock type=dock", nullptr, false, false},
        {"desktop", "name=desk type=desktop x=0 y=0 w=300 h=200", nullptr, false, false},
    };
    std::vector<Handle> made;
    for (const auto& c : cases)
        made.push_back(client.create(c.options));
    client.settle();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (cases[i].then) client.ok(std::string(cases[i].then) + " " + std::to_string(made[i]));
    client.settle();
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(winsys::IsIconic(made[i]), cases[i].iconic) << cases[i].what;
        EXPECT_EQ(winsys::IsWindowVisible(made[i]), cases[i].visible) << cases[i].what;
    }
}

TEST_F(X11, HiddenStateCountsAsIconic) {
    // Without a window manager the client's own _NET_WM_STATE stands; a window manager
    // either keeps the window hidden or maps it normally and drops the state, and the
    // answer has to follow whichever it did.
    const Handle w = client.create("name=hidden state=hidden");
    client.settle();
    if (!withWm()) {
        EXPECT_TRUE(winsys::IsIconic(w));
    } else {
        client.ok("iconify " + std::to_string(w));
        client.settle();
        EXPECT_TRUE(winsys::IsIconic(w));
    }
    EXPECT_TRUE(winsys::IsWindowVisible(w));
}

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
    xcb_atom_t atom(const char* name) {
        auto* r = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return a;
    }
    xcb_connection_t* c_;
    xcb_window_t root_ = 0, self_ = 0;
    xcb_atom_t check_ = 0;
};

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
    client.ok("iconify " + std::to_string(mine[0]));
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

// --- connection -----------------------------------------------------------------------

TEST(X11Connection, OpeningABadDisplayFailsWithAMessage) {
    std::string error;
    EXPECT_FALSE(winsys::x11::X11Backend::open(":4095", &error));
    EXPECT_NE(error.find(":4095"), std::string::npos) << error;
}

TEST(X11Connection, AServerThatDiesLeavesOrdinaryAnswers) {
    // A desktop of its own, to kill.
    FILE* p = popen(XDESKTOP_PATH " start none", "r");
    ASSERT_TRUE(p);
    char line[4096] = "";
    ASSERT_TRUE(std::fgets(line, sizeof line, p));
    ASSERT_EQ(pclose(p), 0);
    std::string assignments(line), display, state;
    auto value = [&](const std::string& key) {
        const auto at = assignments.find(key + "=");
        const auto end = assignments.find(';', at);
        return assignments.substr(at + key.size() + 1, end - at - key.size() - 1);
    };
    display = value("DISPLAY");
    state = value("XDESKTOP_STATE");
    std::string error;
    auto b = winsys::x11::X11Backend::open(display.c_str(), &error);
    ASSERT_TRUE(b) << error;
    std::vector<Handle> before;
    EXPECT_TRUE(b->enumerate([](Handle, std::intptr_t) { return 1; }, 0));
    EXPECT_FALSE(b->broken());
    ASSERT_EQ(std::system((std::string(XDESKTOP_PATH " stop ") + state).c_str()), 0);

    const Handle someone = b->root();
    std::string out = "untouched";
    Rect r{1, 2, 3, 4};
    EXPECT_FALSE(b->enumerate([](Handle, std::intptr_t) { return 1; }, 0));
    EXPECT_TRUE(b->broken());
    EXPECT_FALSE(b->title(someone, out));
    EXPECT_FALSE(b->className(someone, out));
    EXPECT_EQ(out, "untouched");
    EXPECT_FALSE(b->iconic(someone));
    EXPECT_FALSE(b->visible(someone));
    EXPECT_EQ(b->find(nullptr, "x"), 0u);
    EXPECT_FALSE(b->frame(someone, r));
    EXPECT_EQ(show(r), show(Rect{1, 2, 3, 4}));
    EXPECT_FALSE(b->moveResize(someone, 0, 0, 10, 10, true));
    EXPECT_FALSE(b->raise(someone));
}

// --- scale ----------------------------------------------------------------------------

// What the list refresh asks of every window.
int visitLikeTheList(Handle w, std::intptr_t p) {
    char buffer[256];
    winsys::IsWindowVisible(w);
    winsys::GetWindowTextA(w, buffer, sizeof buffer);
    winsys::GetClassNameA(w, buffer, sizeof buffer);
    winsys::IsIconic(w);
    ++*reinterpret_cast<int*>(p);
    return 1;
}

// One refresh's cost in round trips, and the windows of mine it listed.
struct Refresh {
    std::uint64_t roundTrips = 0;
    std::size_t mineListed = 0;
};

Refresh refresh(winsys::x11::X11Backend& backend, const std::vector<Handle>& mine) {
    int visits = 0;
    const auto before = backend.roundTrips();
    EXPECT_TRUE(winsys::EnumWindows(visitLikeTheList, reinterpret_cast<std::intptr_t>(&visits)));
    Refresh r;
    r.roundTrips = backend.roundTrips() - before;
    r.mineListed = enumeratedAmong(mine).size();
    return r;
}

class Scale : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto b = winsys::x11::X11Backend::open(nullptr, &error);
        ASSERT_TRUE(b) << error;
        backend = b.get();
        winsys::install(std::move(b));
    }
    void TearDown() override { winsys::install(nullptr); }
    winsys::x11::X11Backend* backend = nullptr;
};

TEST_F(Scale, ARefreshCostsTheSameFewRoundTripsAtAnyNumberOfWindows) {
    // Window managers take worse than quadratic time to take on many windows at once (openbox
    // needed 0.5 s for 100 here, 1.8 s for 200 and 9 to 13 s for 400), so the large count is
    // small under them; AWindowManagersWholeListComesThrough covers a long list.
    const std::vector<int> counts =
        withWm() ? std::vector<int>{10, 100} : std::vector<int>{10, 2000, 5000};
    std::vector<std::uint64_t> costs;
    for (int n : counts) {
        Client client;
        // Half the titles in WM_NAME only, so the second batch is part of the cost.
        auto mine = client.ok("many " + std::to_string(n / 2) + " name=net%20# w=20 h=20");
        const auto old =
            client.ok("many " + std::to_string(n - n / 2) + " wmname=old%20# w=20 h=20");
        mine.insert(mine.end(), old.begin(), old.end());
        client.settle(120);
        const Refresh r = refresh(*backend, mine);
        costs.push_back(r.roundTrips);
        EXPECT_EQ(r.mineListed, static_cast<std::size_t>(n)) << "n=" << n;
        EXPECT_LE(r.roundTrips, 5u) << "n=" << n;
        std::printf("refresh with %d windows: %llu round trips\n", n,
                    static_cast<unsigned long long>(r.roundTrips));
    }
    for (std::size_t i = 1; i < costs.size(); ++i)
        EXPECT_EQ(costs[i], costs[0]);
}

TEST_F(Scale, FramedClientsCostTheSameFewRoundTripsAtAnyNumber) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties to itself";
    // The stand-in frames every client twice, as deep as any window manager does, and
    // lists them in the reverse of the server's order.
    std::vector<std::uint64_t> costs;
    for (int n : {10, 2000}) {
        Client client;
        const auto mine = client.ok("many " + std::to_string(n) + " name=framed%20# w=20 h=20");
        client.settle();
        StandIn wm;
        std::vector<Handle> serverTopFirst;
        for (Handle w : mine) {
            const xcb_window_t outer = wm.window(wm.root());
            wm.reparent(w, wm.window(outer));
            serverTopFirst.insert(serverTopFirst.begin(), w);
        }
        wm.list("_NET_CLIENT_LIST_STACKING", serverTopFirst);
        EXPECT_EQ(enumerated(), serverTopFirst) << "n=" << n;
        const Refresh r = refresh(*backend, mine);
        costs.push_back(r.roundTrips);
        EXPECT_EQ(r.mineListed, static_cast<std::size_t>(n));
        EXPECT_LE(r.roundTrips, 5u) << "n=" << n;
        std::printf("refresh of %d clients in nested frames: %llu round trips\n", n,
                    static_cast<unsigned long long>(r.roundTrips));
    }
    EXPECT_EQ(costs[0], costs[1]);
}

TEST_F(Scale, UnderAWindowManagerTheFactsGoWithTheParentsInOneBatch) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties to itself";
    // First the root's lists; then the check, every client's parent and every client's
    // facts at once. Each frame level deeper costs one batch, titles in WM_NAME one.
    struct Case {
        const char* titles;
        int depth;
        std::uint64_t roundTrips;
    } cases[] = {
        {"name=net%20#", 1, 2},
        {"wmname=old%20#", 1, 3},
        {"name=net%20#", 2, 3},
    };
    for (const Case& k : cases) {
        Client client;
        const auto mine = client.ok(std::string("many 50 ") + k.titles + " w=20 h=20");
        client.settle();
        StandIn wm;
        std::vector<Handle> serverTopFirst;
        for (Handle w : mine) {
            xcb_window_t frame = wm.window(wm.root());
            for (int level = 1; level < k.depth; ++level)
                frame = wm.window(frame);
            wm.reparent(w, frame);
            serverTopFirst.insert(serverTopFirst.begin(), w);
        }
        // Listed bottom first the other way round: only the server's order may count.
        wm.list("_NET_CLIENT_LIST_STACKING", serverTopFirst);
        const Refresh r = refresh(*backend, mine);
        EXPECT_EQ(r.mineListed, mine.size()) << k.titles << ", depth " << k.depth;
        EXPECT_EQ(r.roundTrips, k.roundTrips) << k.titles << ", depth " << k.depth;
        EXPECT_EQ(enumerated(), serverTopFirst) << k.titles << ", depth " << k.depth;
    }
}

TEST_F(Scale, AWindowManagersWholeListComesThrough) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties to itself";
    // A stand-in window manager: the check window and a stacking list of 5,000 windows,
    // written by this test, are all the backend goes by.
    Client client;
    const auto mine = client.ok("many 5000 name=listed%20# w=10 h=10");
    ASSERT_EQ(mine.size(), 5000u);
    client.settle();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = r->atom;
        std::free(r);
        return a;
    };
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t stacking = atom("_NET_CLIENT_LIST_STACKING");
    const xcb_window_t self = xcb_generate_id(c);
    xcb_create_window(c, 0, self, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, check, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, stacking, XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(mine.size()), mine.data());
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto listed = enumerated();
    EXPECT_EQ(listed, std::vector<Handle>(mine.rbegin(), mine.rend())) << "the list reversed";
    const Refresh r = refresh(*backend, mine);
    EXPECT_EQ(r.mineListed, mine.size());
    EXPECT_LE(r.roundTrips, 5u);
    std::printf("refresh of a 5000-window list: %llu round trips\n",
                static_cast<unsigned long long>(r.roundTrips));
    xcb_delete_property(c, root, check);
    xcb_delete_property(c, root, stacking);
    xcb_disconnect(c);
}

} // namespace
