// SPDX-License-Identifier: MIT
// visible_frame_test.cpp: the visible frame and the window rectangle a move asks for, with
// DWM's answer stood in for (this machine has no DWM; wine answers E_NOTIMPL).
#include "winsys/win32/visible_frame.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

using winsys::Rect;
using winsys::win32::visibleFrame;
using winsys::win32::windowRectFor;

namespace {

// Windows 10 at 96 dpi: 7 invisible pixels left, right and bottom, none at the top.
const Rect kWindow{93, 200, 747, 687};
const Rect kSeen{100, 200, 740, 680};

TEST(VisibleFrame, IsDwmsBoundsWhereItAnswersSensiblyElseTheWindowRect) {
    struct Case {
        const char* what;
        std::optional<Rect> dwm;
        Rect expected;
    } cases[] = {
        {"DWM answers", kSeen, kSeen},
        {"DWM does not answer", std::nullopt, kWindow},
        {"no invisible borders", kWindow, kWindow},
        {"bounds outside the window", Rect{90, 200, 740, 680}, kWindow},
        {"bounds upside down", Rect{700, 600, 100, 200}, kWindow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleFrame(kWindow, c.dwm), c.expected) << c.what;
}

TEST(VisibleFrame, AMoveGivesTheVisibleFrameExactlyTheTypedRectangle) {
    struct Case {
        const char* what;
        Rect window;
        std::optional<Rect> dwm;
        int x, y, width, height;
        Rect expected; // the window rectangle to ask user32 for
    } cases[] = {
        {"Windows 10 borders, resized in place", kWindow, kSeen, 100, 200, 320, 240,
         Rect{93, 200, 427, 447}},
        {"Windows 10 borders, moved too", kWindow, kSeen, 0, 0, 640, 480, Rect{-7, 0, 647, 487}},
        // 150 %: about 11 px on the three sides, and a 1 px top DWM keeps for itself.
        {"uneven borders", Rect{1000, 500, 1600, 1000}, Rect{1011, 501, 1589, 989}, 1011, 501, 800,
         600, Rect{1000, 500, 1822, 1112}},
        {"no DWM", kWindow, std::nullopt, 10, 20, 300, 200, Rect{10, 20, 310, 220}},
        {"far edge saturates", kWindow, kSeen, INT_MAX - 10, 0, 100, 100,
         Rect{INT_MAX - 17, 0, INT_MAX, 107}},
        {"near edge saturates", kWindow, kSeen, INT_MIN, INT_MIN, 100, 100,
         Rect{INT_MIN, INT_MIN, INT_MIN + 107, INT_MIN + 107}},
    };
    for (const Case& c : cases) {
        const Rect asked = windowRectFor(c.x, c.y, c.width, c.height, c.window, c.dwm);
        EXPECT_EQ(asked, c.expected) << c.what;
        // Borders stay as they were, so the visible frame user32 ends with is the typed one.
        if (c.dwm && asked == c.expected && c.x > INT_MIN && c.x < INT_MAX - 1000) {
            const Rect dwmAfter{asked.Left + (c.dwm->Left - c.window.Left),
                                asked.Top + (c.dwm->Top - c.window.Top),
                                asked.Right - (c.window.Right - c.dwm->Right),
                                asked.Bottom - (c.window.Bottom - c.dwm->Bottom)};
            EXPECT_EQ(visibleFrame(asked, dwmAfter),
                      (Rect{c.x, c.y, c.x + c.width, c.y + c.height}))
                << c.what;
        }
    }
}

} // namespace
