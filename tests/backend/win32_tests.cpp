// SPDX-License-Identifier: MIT
// win32_tests.cpp: what the Win32 backend does beyond the contract suite, under wine: DWM's
// visible frame (with DWM stood in for), the utility's own windows, windows that refuse or do
// not answer, and titles of a million characters.
#include "tests/support/testwindows_client.h"

#include "winsys/win32/win32_backend.h"
#include "winsys/winsys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

using winsys::Handle;
using winsys::Rect;
using winsys::win32::Win32Backend;

namespace {

Rect frameAt(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

HWND toHwnd(Handle h) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(h)));
}

std::string text(Handle w, int maxCount) {
    std::string buffer(static_cast<std::size_t>(maxCount), 'z');
    const int n = winsys::GetWindowTextA(w, buffer.data(), maxCount);
    return buffer.substr(0, static_cast<std::size_t>(n));
}

class Win32 : public ::testing::Test {
protected:
    void TearDown() override { winsys::install(nullptr); }
    Win32Backend& install(Win32Backend::DwmBounds dwm = winsys::win32::dwmExtendedFrameBounds) {
        auto made = std::make_unique<Win32Backend>(std::move(dwm));
        made->setSettleTimeout(3000);
        Win32Backend& backend = *made;
        winsys::install(std::move(made));
        return backend;
    }
    // One helper for all checks: each start of a program under wine costs seconds on a
    // loaded machine. Its windows stay until it ends; every check uses titles of its own.
    static win32test::TestWindows& helper() {
        static win32test::TestWindows shared;
        return shared;
    }
    win32test::TestWindows& windows = helper();
};

// Windows 10's look: DWM draws no frame on 7 px left, right and bottom of the window rectangle.
std::optional<Rect> windows10Borders(Handle w) {
    RECT r;
    if (!GetWindowRect(toHwnd(w), &r)) return std::nullopt;
    return Rect{r.left + 7, r.top, r.right - 7, r.bottom - 7};
}

TEST_F(Win32, WhereDwmAnswersTheVisibleFrameIsWhatTheBackendReadsAndSets) {
    install(windows10Borders);
    const Handle w = windows.create("Invisible borders", "BorderTest", frameAt(200, 150, 414, 307));
    Rect seen;
    ASSERT_TRUE(winsys::GetWindowRect(w, &seen));
    EXPECT_EQ(seen, frameAt(207, 150, 400, 300));

    // The typed size is the visible one; user32's window gets the borders on top of it.
    ASSERT_TRUE(winsys::MoveWindow(w, 207, 150, 640, 480, true));
    EXPECT_EQ(windows.rect(w), frameAt(200, 150, 654, 487));
    ASSERT_TRUE(winsys::GetWindowRect(w, &seen));
    EXPECT_EQ(seen, frameAt(207, 150, 640, 480));
}

TEST_F(Win32, WhereDwmDoesNotAnswerTheFrameIsTheWindowRectangle) {
    // Wine answers DwmGetWindowAttribute with E_NOTIMPL; a DWM that fails does the same.
    install([](Handle) { return std::nullopt; });
    const Handle w = windows.create("No DWM", "BorderTest", frameAt(210, 160, 400, 300));
    ASSERT_TRUE(winsys::MoveWindow(w, 220, 170, 500, 350, true));
    EXPECT_EQ(windows.rect(w), frameAt(220, 170, 500, 350));
}

TEST_F(Win32, TheUtilitysOwnWindowsMoveAndRiseDirectly) {
    Win32Backend& backend = install();
    HWND own = CreateWindowExW(0, L"STATIC", L"Own window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                               100, 300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(own);
    const Handle w = static_cast<Handle>(reinterpret_cast<std::uintptr_t>(own));
    const Handle other = windows.create("Other program", "OwnTest", frameAt(150, 150, 300, 200));
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Own window"), w);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Other program"), other);

    ASSERT_TRUE(winsys::MoveWindow(w, 50, 60, 420, 310, true));
    RECT r;
    GetWindowRect(own, &r);
    EXPECT_EQ((Rect{r.left, r.top, r.right, r.bottom}), frameAt(50, 60, 420, 310));
    ASSERT_TRUE(winsys::BringWindowToTop(w));
    // Other tests' windows may come and go meanwhile: what counts is that it rose past the
    // window made after it.
    bool ownFirst = false;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h == own) ownFirst = true;
        if (h == own || h == toHwnd(other)) break;
    }
    EXPECT_TRUE(ownFirst) << "above the other program's window";
    EXPECT_EQ(backend.unsettled(), 0u);
    DestroyWindow(own);
}

TEST_F(Win32, AWindowThatRefusesToMoveIsLeftAsItIs) {
    Win32Backend& backend = install();
    backend.setSettleTimeout(500);
    const Handle w = windows.create("Stays put", "RefuseTest", frameAt(300, 200, 400, 300));
    windows.act("refuse", w);
    winsys::MoveWindow(w, 10, 20, 640, 480, true);
    EXPECT_EQ(windows.rect(w), frameAt(300, 200, 400, 300));
    EXPECT_EQ(backend.unsettled(), 1u) << "the wait gave up, and says so";
    EXPECT_EQ(text(w, 64), "Stays put");
}

TEST_F(Win32, AHungWindowGetsItsMoveOnceItAnswersAgain) {
    Win32Backend& backend = install();
    backend.setSettleTimeout(300);
    const Handle w = windows.create("Hangs", "HangTest", frameAt(300, 200, 400, 300));
    windows.create("Above it", "HangTest", frameAt(350, 250, 400, 300));
    windows.act("hang", w);
    EXPECT_TRUE(winsys::MoveWindow(w, 40, 50, 500, 350, true)) << "the move is posted";
    EXPECT_TRUE(winsys::BringWindowToTop(w)) << "the raise is posted";
    EXPECT_EQ(backend.unsettled(), 2u) << "both waits gave up";
    EXPECT_EQ(windows.rect(w), frameAt(300, 200, 400, 300)) << "not while it hangs";
    EXPECT_EQ(text(w, 64), "Hangs") << "its title is read without asking it";

    windows.ok("wake");
    backend.setSettleTimeout(10000);
    // Its thread now works off what was posted; a request after those comes back after them.
    EXPECT_TRUE(winsys::MoveWindow(w, 40, 50, 500, 350, true));
    EXPECT_EQ(windows.rect(w), frameAt(40, 50, 500, 350));
    EXPECT_EQ(backend.unsettled(), 2u);
}

TEST_F(Win32, AMillionCharacterTitleIsCutAndStillFindsItsWindow) {
    install();
    std::string title(1'000'000, 'x');
    title.replace(0, 3, "\xE6\x9D\xB1"); // a three-byte character first, so the cut counts bytes
    const Handle w = windows.create(title, "LongTitle", frameAt(100, 100, 300, 200));
    EXPECT_EQ(text(w, 255), title.substr(0, 254));
    EXPECT_EQ(winsys::FindWindowA("LongTitle", title.c_str()), w);
    EXPECT_EQ(winsys::FindWindowA("LongTitle", title.substr(0, 254).c_str()), 0u);
}

TEST_F(Win32, ATitleChangedByItsProgramReadsAnew) {
    install();
    const Handle w = windows.create("Before", "RetitleTest", frameAt(100, 100, 300, 200));
    windows.ok("retitle " + std::to_string(w) + " " + win32test::escape("After \xE2\x9C\x93"));
    EXPECT_EQ(text(w, 64), "After \xE2\x9C\x93");
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Before"), 0u);
}

} // namespace
