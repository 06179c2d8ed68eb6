// SPDX-License-Identifier: MIT
// kwin_own_window_test.cpp: the real program in a KWin session, with and without the user's own
// QT_QPA_PLATFORM: its window is a Wayland client or an XWayland window as the user chose, and
// the KWin backend gives it the form's class either way, so the list leaves it out.
#include "winsys/kwin/kwin_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using winsys::kwin::KWinBackend;

constexpr char kCaption[] = "Tolvarinsketta Ver. 0.2";

struct PlatformCase {
    const char* name;
    const char* qpaPlatform; // the user's QT_QPA_PLATFORM; null for none
    bool x11;                // the window is an XWayland one
};

void PrintTo(const PlatformCase& c, std::ostream* os) {
    *os << c.name;
}

class KWinOwnWindow : public testing::TestWithParam<PlatformCase> {};

TEST_P(KWinOwnWindow, IsWhereTheUserPutItAndCarriesTheFormsClass) {
    const PlatformCase& c = GetParam();
    ASSERT_TRUE(std::getenv("KWIN_SESSION_PID")) << "not inside tools/kwin-session";
    const pid_t program = fork();
    if (program == 0) {
        ::unsetenv("TOLVARINSKETTA_BACKEND");
        if (c.qpaPlatform)
            ::setenv("QT_QPA_PLATFORM", c.qpaPlatform, 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
        execl(PROGRAM_PATH, PROGRAM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    struct Ender {
        pid_t pid;
        ~Ender() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } ender{program};

    std::string error;
    auto kwin = KWinBackend::open(&error);
    ASSERT_TRUE(kwin) << error;
    std::optional<KWinBackend::Window> own;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!own && std::chrono::steady_clock::now() < deadline) {
        std::vector<KWinBackend::Window> windows;
        kwin->snapshot(windows);
        for (const KWinBackend::Window& w : windows)
            if (w.caption == kCaption) own = w;
        if (!own) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(own) << "the program's window never appeared";
    EXPECT_EQ(own->x11 != 0, c.x11) << "resource class " << own->resourceClass;

    // What the list's rule reads: the class the backend answers for the window it finds.
    const winsys::Handle found = kwin->find(nullptr, kCaption);
    ASSERT_NE(found, 0u);
    std::string cls;
    EXPECT_TRUE(kwin->className(found, cls));
    EXPECT_EQ(cls, "THauptform");
}

INSTANTIATE_TEST_SUITE_P(Platforms, KWinOwnWindow,
                         testing::Values(PlatformCase{"ChosenByTheProgram", nullptr, false},
                                         PlatformCase{"UsersXcb", "xcb", true},
                                         PlatformCase{"UsersWayland", "wayland", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
