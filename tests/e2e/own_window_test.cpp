// SPDX-License-Identifier: MIT
// own_window_test.cpp: the real program under KWin or sway, with and without the user's own
// QT_QPA_PLATFORM: its window is a Wayland client or an XWayland one as the user chose, and the
// backend gives it the form's class either way, so the list leaves it out.
#include "tests/support/program_run.h"
#include "winsys/kwin/kwin_backend.h"
#include "winsys/sway/sway_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kCaption[] = "Tolvarinsketta Ver. 0.2";

struct PlatformCase {
    const char* name;
    const char* qpaPlatform; // the user's QT_QPA_PLATFORM; null for none
    bool x11;                // the window is an XWayland one
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.name;
}

// The session's own backend, as the program picks it: sway's where SWAYSOCK is set.
std::unique_ptr<winsys::Backend> openSessionBackend(std::string* error) {
    if (std::getenv("SWAYSOCK")) return winsys::sway::SwayBackend::open(error);
    return winsys::kwin::KWinBackend::open(error);
}

// Whether XWayland shows a window of the form's class, as the X11 side sees it.
bool onXWayland() {
    FILE* p = ::popen("xdotool search --onlyvisible --class '^THauptform$' 2>/dev/null", "r");
    if (!p) return false;
    char line[64];
    const bool found = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    return found;
}

class OwnWindow : public testing::TestWithParam<PlatformCase> {};

TEST_P(OwnWindow, IsWhereTheUserPutItAndCarriesTheFormsClass) {
    const PlatformCase& c = GetParam();
    ASSERT_TRUE(std::getenv("WAYLAND_DISPLAY")) << "not inside a compositor's session";
    std::string error;
    const auto backend = openSessionBackend(&error);
    ASSERT_TRUE(backend) << error;
    // The window of an earlier case's program may still be listed a moment after it ended.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (backend->find(nullptr, kCaption) != 0 && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(backend->find(nullptr, kCaption), 0u) << "an earlier program's window stays";

    const pid_t program = testsupport::startProgram(PROGRAM_PATH, {}, [&] {
        ::unsetenv("TOLVARINSKETTA_BACKEND");
        if (c.qpaPlatform)
            ::setenv("QT_QPA_PLATFORM", c.qpaPlatform, 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
        return true;
    });
    struct Ender {
        pid_t pid;
        ~Ender() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } ender{program};

    winsys::Handle own = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (own == 0 && std::chrono::steady_clock::now() < deadline) {
        own = backend->find(nullptr, kCaption);
        if (own == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(own, 0u) << "the program's window never appeared";
    EXPECT_EQ(onXWayland(), c.x11);

    // What the list's rule reads: the class the backend answers for the window.
    std::string cls;
    EXPECT_TRUE(backend->className(own, cls));
    EXPECT_EQ(cls, "THauptform");
}

INSTANTIATE_TEST_SUITE_P(Platforms, OwnWindow,
                         testing::Values(PlatformCase{"ChosenByTheProgram", nullptr, false},
                                         PlatformCase{"UsersXcb", "xcb", true},
                                         PlatformCase{"UsersWayland", "wayland", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
