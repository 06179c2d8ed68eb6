// SPDX-License-Identifier: MIT
// x11_connection_test.cpp: the X11 backend on a display it cannot open and on a server that dies
// under it.
#include "tests/backend/x11_fixture.h"

#include <cstdio>
#include <cstdlib>

using namespace x11backend;

namespace {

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
    // Reads KEY=value; from the helper's one line: for "DISPLAY=:7;" the key starts at 0, the
    // value at 8, the ';' is at 10, so 10 - 0 - 7 - 1 = 2 bytes give ":7".
    auto value = [&](const std::string& key) {
        const auto at = assignments.find(key + "=");
        const auto end = assignments.find(';', at);
        return assignments.substr(at + key.size() + 1, end - at - key.size() - 1);
    };
    display = value("DISPLAY");
    state = value("XDESKTOP_STATE");
    // That display takes its own cookie; this program's other connections keep theirs.
    const char* outer = std::getenv("XAUTHORITY");
    const std::string outerAuthority = outer ? outer : "";
    ::setenv("XAUTHORITY", value("XAUTHORITY").c_str(), 1);
    std::string error;
    auto b = winsys::x11::X11Backend::open(display.c_str(), &error);
    // The environment is put back before the assertion below, so a failed open, which returns from
    // the test there, still leaves XAUTHORITY as the other connections expect.
    if (outer)
        ::setenv("XAUTHORITY", outerAuthority.c_str(), 1);
    else
        ::unsetenv("XAUTHORITY");
    ASSERT_TRUE(b) << error;
    std::vector<Handle> before;
    EXPECT_TRUE(b->enumerate([](Handle, std::intptr_t) { return 1; }, 0));
    EXPECT_FALSE(b->broken());
    // Stopping that desktop takes its server away while the backend still holds the connection.
    ASSERT_EQ(std::system((std::string(XDESKTOP_PATH " stop ") + state).c_str()), 0);

    const Handle someone = b->root();
    std::string out = "untouched";
    Rect r{1, 2, 3, 4};
    // The same enumeration that succeeded before now fails, and from then on the backend reports
    // itself broken.
    EXPECT_FALSE(b->enumerate([](Handle, std::intptr_t) { return 1; }, 0));
    EXPECT_TRUE(b->broken());
    // Failed reads must leave the caller's string and rectangle as they were, which the checks on
    // out and r confirm.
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

} // namespace
