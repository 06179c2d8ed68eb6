// SPDX-License-Identifier: MIT
// i3_tests.cpp: what the i3 backend adds to the X11 one, checked under a real i3: tiled windows
// take exact outer frames, hostile titles reach no command, i3 quitting leaves the operations to
// the X server; and how it reads i3's tree.
#include "tests/support/escape.h"
#include "tests/support/forged_ipc.h"
#include "tests/support/i3_desktop.h"
#include "tests/support/wait.h"
#include "tests/support/winsys_probe.h"
#include "tests/support/x11_client.h"

#include "winsys/i3/i3_backend.h"
#include "winsys/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using testsupport::enumerated;
using winsys::Handle;
using winsys::Rect;
using winsys::i3::Con;

namespace {

// --- reading the tree ------------------------------------------------------------------------

std::string windowNode(std::int64_t con, std::int64_t window, const char* floating,
                       const std::string& extra = "") {
    // Builds one i3 con as JSON with the fixed rect at (100,150) sized 600x400, so every con it
    // makes parses to kFrame {100,150,700,550}, as right is x+width and bottom is y+height. The
    // extra text goes in just before the closing brace, so it must start with a comma.
    return R"({"id":)" + std::to_string(con) + R"(,"type":"con","window":)" +
           std::to_string(window) + R"(,"floating":")" + floating +
           R"(","rect":{"x":100,"y":150,"width":600,"height":400},"nodes":[],"floating_nodes":[])" +
           extra + "}";
}

// Wraps the tiled and floating con lists in a root, an output and a workspace that holds both
// lists. Either argument may be empty or a comma-joined list of cons.
std::string treeWith(const std::string& tiled, const std::string& floating) {
    return R"({"id":1,"type":"root","window":null,"nodes":[{"id":2,"type":"output","nodes":[)"
           R"({"id":3,"type":"workspace","nodes":[)" +
           tiled + R"(],"floating_nodes":[)" + floating + "]}]}]}";
}

// Wraps the one window con (id 5, window 77) in depth plain containers, all with id 9 and no
// window, so only the innermost con should come out.
std::string nested(int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        // At depths of 2000 and 10000 this nesting checks that parseTree refuses the text instead
        // of descending without a bound.
        open += R"({"id":9,"type":"con","nodes":[)";
        close += "]}";
    }
    return treeWith(open + windowNode(5, 77, "auto_off") + close, "");
}

// what names the gtest instance, isTree is parseTree's expected return, and expected holds the
// cons in the order the tree is walked.
struct TreeCase {
    const char* what;
    std::string json;
    bool isTree;
    std::vector<Con> expected;
};

class I3Tree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(I3Tree, FindsEveryWindowsConAndItsFrameAndRefusesWhatIsNoTree) {
    const TreeCase& c = GetParam();
    // got starts with one dummy con, so the size check proves parseTree replaces the vector's
    // contents instead of appending to them. This holds on failure too, where every failing case
    // expects it empty.
    std::vector<Con> got{{1, 1, false, {}}};
    EXPECT_EQ(winsys::i3::parseTree(c.json, got), c.isTree);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].conId, c.expected[i].conId) << i;
        EXPECT_EQ(got[i].window, c.expected[i].window) << i;
        EXPECT_EQ(got[i].floating, c.expected[i].floating) << i;
        EXPECT_EQ(got[i].frame, c.expected[i].frame) << i;
    }
}

// The outer frame every windowNode con yields.
const Rect kFrame{100, 150, 700, 550};

// A floating_con with a null window yields no con, but its child does. "user_on" reads as
// floating, "auto_off" does not. A window above 32 bits, a negative window and a con id of 0 are
// each dropped. An id of another kind drops the con, while a rect with members of another kind
// reads as zeros. In the limits case, right is INT32_MAX because 2147483600 plus INT64_MAX
// saturates, and bottom is INT32_MIN plus INT64_MIN, which saturates to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(
    I3Tree, I3Tree,
    ::testing::Values(
        TreeCase{"TiledAndFloating",
                 treeWith(windowNode(10, 0x600001, "auto_off"),
                          R"({"id":11,"type":"floating_con","window":null,"nodes":[)" +
                              windowNode(12, 0x600002, "user_on") + "]}"),
                 true,
                 {{10, 0x600001, false, kFrame}, {12, 0x600002, true, kFrame}}},
        // Classes are the programs' bytes; only ids and rectangles are read.
        TreeCase{"ClassBytesThatAreNoUtf8",
                 treeWith(windowNode(10, 42, "auto_off",
                                     ",\"window_properties\":{\"class\":\"C\xFF\xC3\"}"),
                          ""),
                 true,
                 {{10, 42, false, kFrame}}},
        TreeCase{"WindowIdsNoX11WindowHas",
                 treeWith(windowNode(10, 0x100000000, "auto_off") + "," +
                              windowNode(11, -5, "auto_off") + "," + windowNode(0, 9, "auto_off"),
                          ""),
                 true,
                 {}},
        TreeCase{"DeepButPlausible", nested(40), true, {{5, 77, false, kFrame}}},
        TreeCase{"NestedBeyondAnyTree", nested(2000), false, {}},
        TreeCase{"TenThousandLevelsDeep", nested(10000), false, {}},
        // Every member of another kind than i3 sends reads as absent; nothing throws.
        TreeCase{"MembersOfAnotherKind",
                 treeWith(R"({"id":"10","window":42,"rect":[1,2]},)"
                          R"({"id":12,"window":43,"floating":5,"rect":{"x":"1","y":null},)"
                          R"("nodes":{"a":1},"floating_nodes":7})",
                          ""),
                 true,
                 {{12, 43, false, {0, 0, 0, 0}}}},
        TreeCase{"RootOfAnotherKind", R"({"type":5,"nodes":[]})", false, {}},
        // Sums of i3's numbers saturate instead of overflowing.
        TreeCase{"CoordinatesNearTheLimits",
                 treeWith(R"({"id":10,"window":42,"rect":{"x":2147483600,"y":-2147483648,)"
                          R"("width":9223372036854775807,"height":-9223372036854775808}})",
                          ""),
                 true,
                 {{10, 42, false, {2147483600, INT32_MIN, INT32_MAX, INT32_MIN}}}},
        TreeCase{"NoRoot", R"({"id":1,"type":"con","nodes":[]})", false, {}},
        TreeCase{"NotJson", "[{\"success\":tr", false, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// --- under i3 ----------------------------------------------------------------------------------

bool listed(Handle w) {
    // True when w appears in one full enumeration through the installed backend.
    const auto all = enumerated();
    return std::find(all.begin(), all.end(), w) != all.end();
}

Rect frameOf(Handle w) {
    // Starts from -1s so that a failed read, which the EXPECT also reports, gives a rectangle that
    // matches no real frame.
    Rect r{-1, -1, -1, -1};
    EXPECT_TRUE(winsys::GetWindowRect(w, &r));
    return r;
}

// A 32-bit value the root window carries (I3_PID, the window manager's check window), or 0.
std::uint32_t rootValue(const char* name) {
    // Uses a connection of its own to the default display. Only the first 32-bit unit is asked
    // for, and it is used only when exactly 4 bytes come back; otherwise the result stays 0.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    std::uint32_t value = 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t a = testsupport::internAtom(c, name, true);
    if (a != XCB_ATOM_NONE) {
        auto* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        if (p && xcb_get_property_value_length(p) == 4)
            value = *static_cast<const std::uint32_t*>(xcb_get_property_value(p));
        std::free(p);
    }
    xcb_disconnect(c);
    return value;
}

// Keeps the top-left corner and applies a new size. For example, a frame at (100,150) sized to
// 640x480 becomes {100,150,740,630}.
Rect sized(const Rect& at, int width, int height) {
    return {at.Left, at.Top, at.Left + width, at.Top + height};
}

class I3 : public ::testing::Test {
protected:
    // Opens the i3 backend once for the suite and installs it, so that winsys's free functions
    // reach it. The long timeouts leave room for a slow machine.
    static void SetUpTestSuite() {
        std::string error;
        auto backend = winsys::i3::I3Backend::open(&error);
        ASSERT_TRUE(backend) << error;
        backend->setIpcTimeout(10000);
        backend->x11().setSettleTimeout(10000, 1500);
        winsys::install(std::move(backend));
    }
    // Uninstalls the backend so later suites start without it.
    static void TearDownTestSuite() { winsys::install(nullptr); }

    // The title is escaped into the client's spec. The window is settled before the check that i3
    // has given it a con.
    Handle make(const std::string& title) {
        const Handle w = client.create("name=" + testsupport::escape(title) +
                                       " instance=i3test class=I3Test w=300 h=200");
        client.settle();
        EXPECT_NE(i3.conOf(w), 0) << "i3 manages the window";
        return w;
    }

    x11test::Client client;
    x11test::Server server;
    i3test::I3Desktop i3;
};

TEST_F(I3, ATiledWindowShowsItsOuterFrameAndTakesTheSizeAskedForWithItsTopLeftKept) {
    const Handle left = make("Tiled left");
    const Handle right = make("Tiled right");
    // Both sizes shrink by 117x61 after each window, so the right window is asked for 523x419,
    // which differs from the left one's 640x480.
    int width = 640, height = 480;
    for (Handle w : {left, right}) {
        SCOPED_TRACE(w);
        ASSERT_FALSE(i3.floating(w)) << "i3 tiles a new window";
        const Rect shown = frameOf(w);
        EXPECT_EQ(shown, server.outer(w)) << "the frame window, title bar and borders included";
        // Keeps the shown top-left and changes only the size. The test then expects the window to
        // have become floating, which is how its exact size is reached.
        EXPECT_TRUE(winsys::MoveWindow(w, shown.Left, shown.Top, width, height, true));
        EXPECT_EQ(frameOf(w), sized(shown, width, height));
        EXPECT_EQ(server.outer(w), sized(shown, width, height)) << "as the X server has it";
        EXPECT_TRUE(i3.floating(w)) << "a resized tiled window floats";
        width -= 117, height -= 61;
    }
    // Once floating, it moves and sizes as asked, off the screen's edge too.
    for (const Rect target : {Rect{-40, -30, 560, 370}, Rect{333, 211, 590, 384}}) {
        EXPECT_TRUE(winsys::MoveWindow(left, target.Left, target.Top, winsys::widthOf(target),
                                       winsys::heightOf(target), true));
        EXPECT_EQ(frameOf(left), target);
        EXPECT_EQ(server.outer(left), target);
    }
}

// Runs one enumeration, calling each(window) for every window it visits.
void enumerateWith(const std::function<void(Handle)>& each) {
    // The std::function's address travels through the intptr_t parameter and is cast back inside
    // the callback. The callback returns 1 for every window.
    ASSERT_TRUE(winsys::EnumWindows(
        [](Handle w, std::intptr_t p) {
            (*reinterpret_cast<const std::function<void(Handle)>*>(p))(w);
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&each)));
}

TEST_F(I3, OneEnumerationReadsOneTreeForEveryFrameAndReadsItAgainAfterAMove) {
    // Reaching ipcRoundTrips needs the concrete I3Backend type; the cast throws if another backend
    // is installed.
    auto& backend = dynamic_cast<winsys::i3::I3Backend&>(*winsys::installed());
    const Handle left = make("Tree left");
    const Handle right = make("Tree right");
    // Every frame of a listing, however many windows it holds, from one get_tree.
    for (int more : {0, 6}) {
        for (int i = 0; i < more; ++i)
            make("Tree more " + std::to_string(i));
        // Across one enumeration, first with 2 windows and then with 8 or more, exactly one IPC
        // round trip is counted. So every frame comes from one tree read for that enumeration.
        const std::uint64_t before = backend.ipcRoundTrips();
        int frames = 0;
        enumerateWith([&](Handle w) {
            Rect r;
            if (winsys::GetWindowRect(w, &r)) ++frames;
            if (w == left || w == right) {
                EXPECT_EQ(r, server.outer(w)) << w;
            }
        });
        // The bound is a minimum because other windows on the display may be listed too.
        EXPECT_GE(frames, 2 + more);
        EXPECT_EQ(backend.ipcRoundTrips() - before, 1u) << frames << " frames read";
    }
    // Floating a tiled window re-tiles its sibling: after the move, both are read afresh.
    ASSERT_FALSE(i3.floating(left));
    ASSERT_FALSE(i3.floating(right));
    const Rect rightBefore = server.outer(right);
    bool moved = false;
    // On the first callback for left or right, both frames are read, which fills the enumeration's
    // tree, and then left is moved. Every later read in the same enumeration must still match the
    // X server, so the move has to make the backend read the tree afresh.
    enumerateWith([&](Handle w) {
        if (w != left && w != right) return;
        if (!moved) {
            frameOf(left);
            frameOf(right);
            const Rect shown = frameOf(left);
            EXPECT_TRUE(winsys::MoveWindow(left, shown.Left, shown.Top, 333, 222, true));
            moved = true;
        }
        EXPECT_EQ(frameOf(left), server.outer(left));
        EXPECT_EQ(winsys::widthOf(frameOf(left)), 333);
        EXPECT_EQ(frameOf(right), server.outer(right));
    });
    EXPECT_TRUE(moved);
    // Once left floats, the tiled sibling is given the room left behind, so its outer frame
    // changes.
    EXPECT_NE(server.outer(right), rightBefore) << "the sibling took the room left";
}

TEST_F(I3, RaisingFocusesAndPutsAFloatingWindowOnTop) {
    const Handle a = make("Raise a");
    const Handle b = make("Raise b");
    // The two rectangles overlap, so only one window can be on top.
    i3.place(a, {100, 100, 500, 400});
    i3.place(b, {150, 150, 550, 450});
    // a is raised a second time after b, to check that raising works back and forth and not only
    // once.
    for (Handle w : {a, b, a}) {
        EXPECT_TRUE(winsys::BringWindowToTop(w));
        EXPECT_EQ(server.orderTopFirst({a, b}).front(), w) << "as the server stacks them";
        const auto order = enumerated();
        // The enumeration lists windows top first, so the raised window must come before the
        // other.
        EXPECT_LT(std::find(order.begin(), order.end(), w) - order.begin(),
                  std::find(order.begin(), order.end(), w == a ? b : a) - order.begin())
            << "as the list has them";
    }
}

TEST_F(I3, TheActiveWindowIsTheFocusedConsAndNoneOnAnEmptyWorkspace) {
    const Handle a = make("Active a");
    const Handle b = make("Active b");
    for (Handle w : {a, b}) {
        // Focus reaches the backend through i3 without a fixed delay, so each check waits for it.
        ASSERT_TRUE(i3.focus(w));
        EXPECT_TRUE(testsupport::waitFor([&] { return winsys::ActiveWindow() == w; }));
    }
    // A workspace with no window focused: i3's tree has no focused window, and neither has the
    // backend, though b is still listed (on a workspace not shown).
    ASSERT_TRUE(i3.run("workspace tolvarinsketta-empty"));
    ASSERT_TRUE(testsupport::waitFor([&] { return i3.focused() == 0; }));
    EXPECT_TRUE(testsupport::waitFor([&] { return winsys::ActiveWindow() == 0; }));
    ASSERT_TRUE(i3.run("workspace back_and_forth"));
    EXPECT_TRUE(testsupport::waitFor([&] { return winsys::ActiveWindow() == b; }));
}

TEST_F(I3, AWaitReturnsOnceI3ManagesANewWindow) {
    // A backend of its own, as a command-line wait has.
    std::string error;
    // This backend is never installed; it is used only through its own find and awaitChange.
    const auto watcher = winsys::i3::I3Backend::open(&error);
    ASSERT_TRUE(watcher) << error;
    // Far beyond the ctest TIMEOUT: a wait that heard nothing fails the run.
    constexpr int kLong = 30 * 60 * 1000;
    // kLong exceeds the test timeout, so a change that is never heard ends the run by that timeout
    // instead of letting the wait return.
    watcher->awaitChange(kLong); // starts listening, returns at once
    Handle made = 0;
    // made is written on the maker thread and read only after the join.
    std::thread maker([&] { made = client.create("name=i3%20awaited w=80 h=60"); });
    // Each call to awaitChange waits for a change, and then the title is looked up again until the
    // window appears.
    while (watcher->find(nullptr, "i3 awaited") == 0)
        watcher->awaitChange(kLong);
    maker.join();
    EXPECT_EQ(watcher->find(nullptr, "i3 awaited"), made);
}

TEST_F(I3, HostileTitlesReachNoCommand) {
    // The marker path carries the process id and is removed first, so a leftover file cannot fail
    // this run.
    const std::string marker = "/tmp/i3-hostile-" + std::to_string(::getpid());
    std::filesystem::remove(marker);
    // Each title imitates i3 command syntax: quotes, closing criteria brackets, command
    // separators, a newline, shell substitution, exit and a con_id criterion. Run as text, one
    // would create the marker, kill windows or make i3 exit.
    const std::string titles[] = {
        "quote \" and ' and \\",
        "] kill; [",
        "\"]; exec touch " + marker + "; [\"",
        "line\n[class=\".*\"] kill",
        "$(touch " + marker + "); exit",
        ";exit",
        "[con_id=1] kill",
    };
    std::vector<Handle> made;
    int x = 40;
    for (const std::string& title : titles) {
        SCOPED_TRACE(title);
        const Handle w = make(title);
        made.push_back(w);
        // The window must be found by its exact hostile title.
        EXPECT_EQ(winsys::FindWindowA(nullptr, title.c_str()), w);
        // Each window is placed 37 pixels further right, at 420x310.
        const Rect target{x, 90, x + 420, 90 + 310};
        EXPECT_TRUE(winsys::MoveWindow(w, target.Left, target.Top, 420, 310, true));
        EXPECT_EQ(frameOf(w), target);
        EXPECT_TRUE(winsys::BringWindowToTop(w));
        x += 37;
    }
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a title was run as a command";
    // If any title had reached a command as text, i3 would have been told to exit or windows would
    // be gone; these checks catch that.
    EXPECT_TRUE(i3.answers()) << "i3 was told to exit";
    for (Handle w : made) {
        EXPECT_TRUE(listed(w)) << w << " was killed";
        EXPECT_NE(i3.conOf(w), 0) << w;
    }
}

TEST_F(I3, AStoppedI3LeavesTheListAnsweringAndIsAskedAgainOnceItGoesOn) {
    const Handle w = make("Patient");
    auto& backend = dynamic_cast<winsys::i3::I3Backend&>(*winsys::installed());
    // i3's process id is read from its root property.
    const auto pid = static_cast<pid_t>(rootValue("I3_PID"));
    ASSERT_GT(pid, 0);
    // Short timeouts make every call during the stop give up quickly instead of waiting 10
    // seconds.
    backend.setIpcTimeout(300);
    backend.x11().setSettleTimeout(1000, 200);
    // A stopped i3 keeps its socket open but never replies.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    EXPECT_TRUE(listed(w)) << "the list asks the X server alone";
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Patient"), w);
    // Each comes back, bounded, to the X server's answer; that they do is the check (a
    // freeze ends the test program).
    Rect r;
    // The results are ignored; these calls only have to return.
    winsys::GetWindowRect(w, &r);
    winsys::MoveWindow(w, 10, 10, 300, 200, true);
    winsys::BringWindowToTop(w);
    // i3 is resumed and the long timeouts are restored before checking that i3 is used again.
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    backend.setIpcTimeout(10000);
    backend.x11().setSettleTimeout(10000, 1500);

    // The connection that timed out was closed; the next request connects again.
    const Rect shown = frameOf(w);
    EXPECT_EQ(shown, server.outer(w));
    EXPECT_TRUE(winsys::MoveWindow(w, shown.Left, shown.Top, 500, 350, true));
    EXPECT_EQ(frameOf(w), sized(shown, 500, 350));
    EXPECT_EQ(server.outer(w), sized(shown, 500, 350));
    EXPECT_TRUE(i3.floating(w)) << "the move went through i3 again";
}

// Not in the I3 fixture: the test installs its own backend and ends the running i3 with SIGTERM.
TEST(I3Gone, TheOperationsGoOnThroughTheServerWhenI3Quits) {
    std::string error;
    auto owned = winsys::i3::I3Backend::open(&error);
    ASSERT_TRUE(owned) << error;
    owned->x11().setSettleTimeout(10000, 1500);
    winsys::install(std::move(owned));
    x11test::Client client;
    x11test::Server server;
    const Handle a = client.create("name=Stays%20a class=I3Test w=300 h=200");
    const Handle b = client.create("name=Stays%20b class=I3Test w=300 h=200");
    client.settle();
    // i3's check window. It is taken as gone once the server reports no parent for it.
    const xcb_window_t check = rootValue("_NET_SUPPORTING_WM_CHECK");
    const auto pid = static_cast<pid_t>(rootValue("I3_PID"));
    ASSERT_NE(check, 0u);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0); // as a session's end asks i3 to quit
    // i3 has left the X server once the server has destroyed its windows; its clients are back
    // on the root then, and it writes no root property any more.
    // A minute bounds a hang; i3 on a loaded machine takes seconds.
    for (int i = 0; i < 3000 && server.parentOf(check) != 0; ++i)
        usleep(20 * 1000);
    ASSERT_EQ(server.parentOf(check), 0u) << "i3 is still connected to the X server";
    // a is its own top level again, with no frame around it.
    ASSERT_EQ(server.topLevelOf(a), a);

    EXPECT_TRUE(listed(a));
    EXPECT_TRUE(listed(b));
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Stays a"), a);
    // Without i3 the outer frame is the window itself, so 500x400 at (50,60) gives
    // {50,60,550,460}.
    const Rect target{50, 60, 550, 460};
    EXPECT_TRUE(winsys::MoveWindow(a, 50, 60, 500, 400, true));
    EXPECT_EQ(frameOf(a), target);
    EXPECT_EQ(server.outer(a), target);
    EXPECT_TRUE(winsys::BringWindowToTop(b));
    EXPECT_EQ(server.orderTopFirst({a, b}).front(), b);
    EXPECT_TRUE(winsys::BringWindowToTop(a));
    EXPECT_EQ(server.orderTopFirst({a, b}).front(), a);
    // The backend is uninstalled before the root is cleaned.
    winsys::install(nullptr);

    // i3 left its client list on the root, where the helper would wait for its windows to
    // leave it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // The property is deleted only if its atom already exists.
    const xcb_atom_t atom = testsupport::internAtom(c, "_NET_CLIENT_LIST", true);
    if (atom != XCB_ATOM_NONE)
        xcb_delete_property(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, atom);
    xcb_flush(c);
    xcb_disconnect(c);
}

// --- a forged i3 -------------------------------------------------------------------------------

using ForgedI3 = testsupport::ForgedIpc;

// A get_version answer that passes as i3 4.22.
constexpr char kI3Version[] = R"({"major":4,"minor":22,"patch":0,"human_readable":"4.22"})";

// Runs under a window manager that is no i3: the socket comes from I3SOCK.
TEST(I3Forged, SwaysSocketAndSocketsThatDoNotAnswerAsI3AreRefused) {
    // version is the forged socket's answer to every request, and said is the text that open's
    // error must contain.
    struct Case {
        const char* what;
        std::optional<std::string> version; // get_version's answer; nullopt: none
        const char* said;
    } cases[] = {
        {"sway", R"({"human_readable":"1.7","variant":"sway","major":1})", "sway's, not i3's"},
        {"no version", R"({"success":false})", "does not answer as i3's IPC does"},
        {"variant of another kind", R"({"human_readable":"4.22","variant":5})",
         "does not answer as i3's IPC does"},
        {"version of another kind", R"({"human_readable":4.22,"variant":"i3"})",
         "does not answer as i3's IPC does"},
        {"not JSON", "i3-ipc", "does not answer as i3's IPC does"},
        {"silent", std::nullopt, "does not answer as i3's IPC does"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new forged socket, named through I3SOCK.
        ForgedI3 forged([&](std::uint32_t) { return c.version; });
        ::setenv("I3SOCK", forged.path().c_str(), 1);
        std::string error;
        auto backend = winsys::i3::I3Backend::open(&error);
        EXPECT_FALSE(backend);
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        // Every recorded request must be of type 7, get_version.
        for (const auto& [type, payload] : forged.requests())
            EXPECT_EQ(type, 7u) << "only get_version is asked before i3 is known";
    }
    ::unsetenv("I3SOCK");
    // With I3SOCK unset and no i3 running under this window manager, open reports that no i3
    // manages the display.
    std::string error;
    EXPECT_FALSE(winsys::i3::I3Backend::open(&error));
    EXPECT_NE(error.find("no i3 manages this display"), std::string::npos) << error;
}

// Sets or (with an empty path) deletes the root window's I3_SOCKET_PATH, as any X client may.
void nameRootSocket(const std::string& path) {
    // internAtom is called without true here, so the atom is created if it is missing.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t a = testsupport::internAtom(c, "I3_SOCKET_PATH");
    ASSERT_NE(a, xcb_atom_t{XCB_ATOM_NONE});
    if (path.empty())
        xcb_delete_property(c, root, a);
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, a, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(path.size()), path.data());
    // This round trip makes the server apply the change before the connection closes, so the next
    // reader of the root sees it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip
    xcb_disconnect(c);
}

// Choosing the backend connects to the X display once: i3's row looks for i3 on the
// connection that plain X11's row then takes over.
TEST(I3Forged, WithoutI3TheX11RowTakesOverTheConnectionI3sRowOpened) {
    // The forged socket always answers as sway.
    ForgedI3 forged([](std::uint32_t) {
        return std::optional<std::string>(R"({"human_readable":"1.7","variant":"sway"})");
    });
    using Code = winsys::Reason::Code;
    // With no socket named, the i3 row gives notThisSession; with sway's socket, it gives
    // protocolWrong.
    for (const auto& [socket, code] :
         {std::pair{std::string(), Code::notThisSession},
          std::pair{std::string(forged.path()), Code::protocolWrong}}) {
        SCOPED_TRACE(socket.empty() ? "no socket named" : "a socket that is sway's");
        if (!socket.empty())
            ::setenv("I3SOCK", socket.c_str(), 1);
        else
            ::unsetenv("I3SOCK");
        winsys::Opening opening;
        winsys::Reason why;
        // The i3 row fails, yet it leaves its X connection in opening.display.
        EXPECT_FALSE(winsys::rowNamed("i3")->open(opening, &why));
        EXPECT_EQ(why.code, code);
        ASSERT_TRUE(opening.display) << "i3's row keeps its connection for the next row";
        const winsys::Backend* probed = opening.display.get();
        // The x11 row must return that very object, take it out of opening, and enumerate with it.
        const auto x11 = winsys::rowNamed("x11")->open(opening, &why);
        EXPECT_EQ(x11.get(), probed);
        EXPECT_FALSE(opening.display);
        ASSERT_TRUE(x11);
        EXPECT_TRUE(x11->enumerate([](winsys::Handle, std::intptr_t) { return 1; }, 0));
    }
    ::unsetenv("I3SOCK");
}

// Another local user names a socket of theirs on the root window: its answers are not believed,
// also by root.
TEST(I3Forged, ASocketOfAnotherUserNamedOnTheRootWindowIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve a socket as another user";
    // The socket is served as uid 65534 and named on the root window.
    testsupport::ForeignIpc foreign(65534);
    nameRootSocket(foreign.path());
    std::string error;
    const auto backend = winsys::i3::I3Backend::open(&error);
    // The property is deleted right after open, before the checks, so a failed check cannot leave
    // it behind.
    nameRootSocket("");
    EXPECT_FALSE(backend);
    EXPECT_NE(error.find("belongs to another user (uid 65534)"), std::string::npos) << error;
}

TEST(I3Forged, CommandsNameTheConByIdAloneAndOnlyMessagesI3KnowsAreSent) {
    x11test::Client client;
    // The title would run a command and kill windows if it were ever matched in command text.
    const std::string title = "\"]; exec touch /tmp/x; [title=\".*\"] kill";
    const Handle w =
        client.create("name=" + testsupport::escape(title) + " class=Forged x=10 y=20 w=300 h=200");
    client.settle();
    const std::string tree = treeWith(windowNode(77, w, "auto_off"), "");
    // Answers get_version (7), get_tree (4) and command (0) requests. The command reply holds
    // three successes, one for each part of a move command, and every other type gets no answer.
    ForgedI3 forged([&](std::uint32_t type) -> std::optional<std::string> {
        switch (type) {
        case 7:
            return std::string(kI3Version);
        case 4:
            return tree;
        case 0:
            return std::string(R"([{"success":true},{"success":true},{"success":true}])");
        default:
            return std::nullopt; // as i3 does with sway's own types
        }
    });
    ::setenv("I3SOCK", forged.path().c_str(), 1);
    std::string error;
    auto backend = winsys::i3::I3Backend::open(&error);
    ::unsetenv("I3SOCK");
    ASSERT_TRUE(backend) << error;
    // The short timeout keeps any unanswered request brief.
    backend->setIpcTimeout(500);
    winsys::install(std::move(backend));

    EXPECT_EQ(winsys::FindWindowA(nullptr, title.c_str()), w) << "listed by the X server";
    // The window sits at (10,20) sized 300x200 on the X server, so kFrame proves the frame is
    // taken from the forged tree.
    EXPECT_EQ(frameOf(w), kFrame) << "the frame is i3's";
    EXPECT_TRUE(winsys::MoveWindow(w, 10, 20, 400, 300, true));
    EXPECT_TRUE(winsys::BringWindowToTop(w));
    winsys::install(nullptr);

    // Only types 0, 4 and 7 may be sent. Each command names the con only as [con_id=77], never by
    // title. A move is sent as one three-part command, and a raise as focus.
    std::vector<std::string> commands;
    for (const auto& [type, payload] : forged.requests()) {
        EXPECT_TRUE(type == 0 || type == 4 || type == 7) << "message type " << type;
        if (type == 0) commands.push_back(payload);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{
                            "[con_id=77] floating enable, resize set 400 px 300 px, "
                            "move position 10 px 20 px",
                            "[con_id=77] focus",
                        }));
}

} // namespace
