// SPDX-License-Identifier: MIT
// visible_frame.h: the frame a user sees versus the one user32 moves, with DWM's invisible
// borders.
//
// On Windows 10 and 11 GetWindowRect includes resize borders that DWM does not draw (about
// 7 px left, right and bottom at 96 dpi); DWM's extended frame bounds are what is seen. A
// window's frame for the utility is the seen one, and a move asks user32 for a window
// rectangle that is larger by those borders.
#pragma once

#include "winsys/winsys.h"

#include <optional>

namespace winsys::win32 {

// The visible frame: DWM's bounds where it answered and they lie within the window rectangle,
// else the window rectangle. Bounds outside it would make the borders negative, which no
// window has: such an answer is not one to compute with.
Rect visibleFrame(const Rect& windowRect, const std::optional<Rect>& dwmBounds);

// The window rectangle to ask user32 for so that the visible frame becomes x, y, width,
// height, given the window's present window rectangle and DWM's present answer. Worked out
// in 64 bits and saturated to the 32-bit range.
Rect windowRectFor(int x, int y, int width, int height, const Rect& windowRect,
                   const std::optional<Rect>& dwmBounds);

} // namespace winsys::win32
