// SPDX-License-Identifier: MIT
// visible_frame.cpp: the invisible borders' arithmetic, apart from user32 so it can be tested.
#include "visible_frame.h"

#include <cstdint>

namespace winsys::win32 {

namespace {
// Besides lying inside the outer rectangle, the inner one must not be inverted: an empty box
// passes, one with Left > Right or Top > Bottom does not.
bool within(const Rect& inner, const Rect& outer) {
    return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
           inner.Bottom <= outer.Bottom && inner.Left <= inner.Right && inner.Top <= inner.Bottom;
}
} // namespace

Rect visibleFrame(const Rect& windowRect, const std::optional<Rect>& dwmBounds) {
    // Falling back to the window rectangle makes all four borders zero in windowRectFor, so the
    // move then asks for exactly x, y, width, height.
    if (dwmBounds && within(*dwmBounds, windowRect)) return *dwmBounds;
    return windowRect;
}

Rect windowRectFor(int x, int y, int width, int height, const Rect& windowRect,
                   const std::optional<Rect>& dwmBounds) {
    const Rect seen = visibleFrame(windowRect, dwmBounds);
    // The borders come from the present rectangles, so they are assumed to stay the same at the
    // new place and size.
    const std::int64_t left = std::int64_t{seen.Left} - windowRect.Left;
    const std::int64_t top = std::int64_t{seen.Top} - windowRect.Top;
    const std::int64_t right = std::int64_t{windowRect.Right} - seen.Right;
    const std::int64_t bottom = std::int64_t{windowRect.Bottom} - seen.Bottom;
    Rect r;
    // For example, window {0,0,100,100} with bounds {7,0,93,93} gives borders 7, 0, 7, 7, and
    // asking for 10, 20, 50, 40 yields {3,20,67,67}.
    r.Left = saturated(std::int64_t{x} - left);
    r.Top = saturated(std::int64_t{y} - top);
    r.Right = saturated(std::int64_t{x} + width + right);
    r.Bottom = saturated(std::int64_t{y} + height + bottom);
    return r;
}

} // namespace winsys::win32
