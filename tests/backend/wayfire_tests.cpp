// SPDX-License-Identifier: MIT
// wayfire_tests.cpp: what the Wayfire backend reads from list-views (which views it lists, in
// which order, where), and, in a Wayfire session (tools/wayfire-session) with the contract
// fixture's windows, the bounds it keeps a frame within and the events a wait returns on.
#include "tests/contract/desktop_test.h"
#include "tests/support/change_wait.h"
#include "tests/support/forged_ipc.h"
#include "winsys/wayfire/wayfire_backend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using winsys::Rect;
using winsys::wayfire::Json;
using winsys::wayfire::View;

Json view(int id, const char* title, std::int64_t focus, Json more = Json::object()) {
    Json v = {{"id", id},
              {"title", title},
              {"app-id", "org.example.App"},
              {"role", "toplevel"},
              {"layer", "workspace"},
              {"mapped", true},
              {"minimized", false},
              {"pid", 40},
              {"output-id", 1},
              {"last-focus-timestamp", focus},
              {"geometry", {{"x", 10}, {"y", 20}, {"width", 300}, {"height", 200}}},
              {"base-geometry", {{"x", 14}, {"y", 54}, {"width", 292}, {"height", 162}}}};
    for (auto& [key, value] : more.items())
        v[key] = value;
    return v;
}

const Json kOutputs = Json::array(
    {{{"id", 1}, {"geometry", {{"x", 0}, {"y", 0}, {"width", 1600}, {"height", 1200}}}},
     {{"id", 2}, {"geometry", {{"x", 1600}, {"y", 0}, {"width", 800}, {"height", 600}}}}});

std::vector<std::string> titles(const std::vector<View>& views) {
    std::vector<std::string> out;
    for (const View& v : views)
        out.push_back(v.title);
    return out;
}

TEST(WayfireViews, TheDesktopsOwnAndUnmappedViewsAreLeftOutTheRestByLastFocus) {
    const Json views = Json::array({
        view(1, "older", 100),
        view(2, "panel", 900, {{"role", "desktop-environment"}, {"layer", "top"}}),
        view(3, "background", 950, {{"role", "desktop-environment"}, {"layer", "background"}}),
        view(4, "menu", 990, {{"role", "unmanaged"}, {"layer", "unmanaged"}}),
        view(5, "withdrawn", 995, {{"mapped", false}}),
        view(6, "newest", 500),
        view(7, "never focused", 0),
        view(8, "on the lock screen", 999, {{"layer", "lock"}}),
        view(0, "no id", 999),
        {{"id", 4294967296LL}, {"title", "id past 32 bits"}, {"role", "toplevel"}},
    });
    std::vector<View> out;
    ASSERT_TRUE(winsys::wayfire::parseViews(views, kOutputs, out));
    EXPECT_EQ(titles(out), (std::vector<std::string>{"newest", "older", "never focused"}));
    EXPECT_EQ(out[0].id, 6);
    EXPECT_EQ(out[0].className, "org.example.App");
    EXPECT_EQ(out[0].frame, (Rect{10, 20, 310, 220}));
    EXPECT_EQ(out[0].client, (Rect{14, 54, 306, 216}));

    std::vector<View> none;
    EXPECT_FALSE(winsys::wayfire::parseViews(Json::object({{"error", "x"}}), kOutputs, none));
    EXPECT_FALSE(winsys::wayfire::parseViews(Json::array({1, 2}), kOutputs, none));
}

TEST(WayfireViews, FramesAreInTheLayoutAndOtherWorkspacesAreNotShown) {
    struct Case {
        const char* what;
        Json more;
        Rect frame;
        bool visible, minimised;
    } cases[] = {
        {"on the first output", Json::object(), {10, 20, 310, 220}, true, false},
        {"on the second, placed relative to it",
         {{"output-id", 2}},
         {1610, 20, 1910, 220},
         true,
         false},
        {"on the workspace to the right",
         {{"geometry", {{"x", 1700}, {"y", 20}, {"width", 300}, {"height", 200}}}},
         {1700, 20, 2000, 220},
         false,
         false},
        {"minimised: still on the workspace shown",
         {{"minimized", true}},
         {10, 20, 310, 220},
         true,
         true},
        {"on no output", {{"output-id", -1}}, {10, 20, 310, 220}, false, false},
        {"edges past 32 bits saturate",
         {{"geometry", {{"x", 2147483000}, {"y", 0}, {"width", 5000}, {"height", 10}}}},
         {2147483000, 0, 2147483647, 10},
         false,
         false},
        {"a fraction, which Wayfire never writes, reads as 0",
         {{"geometry", {{"x", 10.5}, {"y", 20}, {"width", 300}, {"height", 200.25}}}},
         {0, 20, 300, 20},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<View> out;
        ASSERT_TRUE(
            winsys::wayfire::parseViews(Json::array({view(1, "w", 1, c.more)}), kOutputs, out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].frame, c.frame);
        EXPECT_EQ(out[0].visible, c.visible);
        EXPECT_EQ(out[0].minimised, c.minimised);
    }
}

TEST(WayfireViews, TheProcessIsTheViewsPidAndTheActivatedViewIsTheActiveOne) {
    const Json views = Json::array({
        view(1, "active", 300, {{"pid", 4242}, {"activated", true}}),
        view(2, "no pid of 32 bits", 200, {{"pid", 2147483648LL}, {"activated", "yes"}}),
        view(3, "no activated", 100, {{"pid", -1}}),
    });
    std::vector<View> out;
    ASSERT_TRUE(winsys::wayfire::parseViews(views, kOutputs, out));
    std::vector<std::pair<std::uint32_t, bool>> facts;
    for (const View& v : out)
        facts.emplace_back(v.pid, v.active);
    EXPECT_EQ(facts,
              (std::vector<std::pair<std::uint32_t, bool>>{{4242, true}, {0, false}, {0, false}}));
}

// The socket layer's peer check holds for Wayfire's socket too: another user's is refused before
// a word is sent.
TEST(WayfireViews, ASocketOfAnotherUserIsNotBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to listen and ask as other users";
    testsupport::ForeignIpc foreign(65534);
    const auto askAs = [&](uid_t uid) {
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) std::_Exit(3);
        std::string error;
        const auto backend = winsys::wayfire::WayfireBackend::openAt(foreign.path(), &error);
        std::fputs(error.c_str(), stderr);
        std::_Exit(backend ? 0 : 1);
    };
    EXPECT_EXIT(askAs(65533), ::testing::ExitedWithCode(1),
                "belongs to another user \\(uid 65534\\).*not believed");
}

// In a session: a frame is kept within what carries it. An X11 window's position is 16 bits
// in the X protocol; a Wayland window's is asked within the same range, as every compositor
// backend asks, since one session holds both kinds.
class WayfireBounds : public contract::DesktopTest {};

TEST_F(WayfireBounds, AnXWaylandWindowStaysWithinTheX11Range) {
    const char* kind = std::getenv("WAYFIRE_CONTRACT_WINDOWS");
    const bool x11 = kind && std::string(kind) == "x11";
    const winsys::Handle w = make("Bounds", {100, 100, 400, 300}, "Bounds");
    ASSERT_TRUE(winsys::MoveWindow(w, 40000, 150, 300, 200, true));
    Rect got{};
    ASSERT_TRUE(winsys::GetWindowRect(w, &got));
    // Wayfire's decoration puts the client 4 pixels in from the frame's left edge.
    EXPECT_EQ(got.Left, x11 ? 32767 - 4 : 32767);
    EXPECT_EQ(got.Top, 150);
    EXPECT_EQ(winsys::widthOf(got), 300);
    EXPECT_EQ(winsys::heightOf(got), 200);
}

// Wayfire says when a view is mapped: a wait for a change ends on it (or on the title and
// app id it sends just before) and on nothing earlier, however long it may take, and the
// window is listed by then.
class WayfireEvents : public contract::DesktopTest {};

TEST_F(WayfireEvents, AWindowMadeDuringAWaitEndsItAndIsListed) {
    std::string error;
    const auto waiting = winsys::wayfire::WayfireBackend::open(&error); // a watch of its own
    ASSERT_TRUE(waiting) << error;
    const auto seen = testsupport::waitWhileMade(*waiting, [&] {
        make("made while waiting", {100, 100, 400, 300}, "org.example.Wait");
    });
    EXPECT_EQ(seen.failed, "");
    EXPECT_EQ(seen.early, 0) << "a wait ended with nothing changed";
}

} // namespace
