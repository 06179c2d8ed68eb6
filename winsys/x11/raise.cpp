// SPDX-License-Identifier: MIT
// raise.cpp: puts a window on top of the stacking order, through the window manager when one runs.
#include "x11_backend.h"

#include "replies.h"

#include <algorithm>

namespace winsys::x11 {

namespace {
constexpr std::uint32_t kSourcePager = 2;
} // namespace

bool X11Backend::raise(Handle window) {
    clearRefusal();
    if (broken() || window == 0) return false;
    drainEvents();
    auto checkCookie = askProperty(c_, root_, atoms_.supportingWmCheck);
    auto stateCookie = askProperty(c_, window, atoms_.wmState);
    auto typeCookie = askProperty(c_, window, atoms_.netWmWindowType);
    auto attrCookie = xcb_get_window_attributes(c_, window);
    ++roundTrips_;
    const auto check = takeProperty(c_, checkCookie).longs();
    const auto state = takeProperty(c_, stateCookie).longs();
    const bool desktops = desktopType(takeProperty(c_, typeCookie));
    if (!take(c_, xcb_get_window_attributes_reply, attrCookie)) return false;
    if (desktops) return refused(Refusal::DesktopWindow);
    const bool byWm = managed(check, state);

    if (byWm) {
        // The restack of the frame among the root's children is what the wait looks for.
        const std::uint32_t mask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        sendClientMessage(c_, root_, window, atoms_.activeWindow,
                          {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    }
    // Some window managers activate without raising; the configure (redirected to the
    // window manager when it manages the window) raises there too.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c_);
    if (byWm) {
        settle([&] { return onTop(window); });
        const std::uint32_t none = 0;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &none);
        xcb_flush(c_);
    } else {
        // With nobody in between, the window is on top once the server has read the
        // configure: whoever looks after the return must see it there.
        take(c_, xcb_get_input_focus_reply, xcb_get_input_focus(c_));
        ++roundTrips_;
    }
    drainEvents();
    return !broken();
}

// Whether no ordinary window stands above window in the server's stacking order; docks
// and windows asked to stay above keep their layer.
bool X11Backend::onTop(Handle window) {
    Listing listing;
    if (!list(listing, false)) return false;
    const std::vector<Handle>& order = listing.windows; // top first
    auto at = std::find(order.begin(), order.end(), window);
    if (at == order.end()) return false;
    if (at == order.begin()) return true;
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (auto w = order.begin(); w != at; ++w)
        cookies.emplace_back(askProperty(c_, *w, atoms_.netWmState),
                             askProperty(c_, *w, atoms_.netWmWindowType));
    ++roundTrips_;
    bool top = true;
    for (auto& [stateCookie, typeCookie] : cookies) {
        const Property state = takeProperty(c_, stateCookie);
        const bool layered =
            state.holds(atoms_.netWmStateAbove) || desktopType(takeProperty(c_, typeCookie));
        if (!layered) top = false;
    }
    return top;
}

} // namespace winsys::x11
