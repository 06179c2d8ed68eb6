// SPDX-License-Identifier: MIT
// activity.cpp: the process behind a window, the window with the focus, and the wait for the
// window list to change.
#include "x11_backend.h"

#include "replies.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <poll.h>

namespace winsys::x11 {

namespace {

// A _NET_WM_PID as a process id, 0 for none (or a malformed one).
std::uint32_t pidOf(const Property& p) {
    const auto values = p.longs();
    return p.type == XCB_ATOM_CARDINAL && !values.empty() ? values[0] : 0;
}

} // namespace

bool X11Backend::processId(Handle window, std::uint32_t& out) {
    if (broken() || window == 0) return false;
    drainEvents();
    // A caller choosing a window by process reads every listed window's while one enumeration
    // runs: the first ask brings them all, one batch whatever their number. (A nested
    // enumeration's batch may lack the outer one's windows; those are asked afresh.)
    std::optional<std::uint32_t> batched;
    if (const auto* held = snapshot_.current(); held && held->count(window)) {
        if (pidsRead_ != enumerations_) readPids(*held);
        if (const auto it = pids_.find(window); it != pids_.end()) batched = it->second;
    }
    std::uint32_t pid = 0;
    if (batched) {
        pid = *batched;
    } else {
        auto cookie = askProperty(c_, window, atoms_.netWmPid);
        ++roundTrips_;
        pid = pidOf(takeProperty(c_, cookie));
    }
    if (pid == 0) return false;
    out = pid;
    return true;
}

void X11Backend::readPids(const std::unordered_map<Handle, Facts>& snapshot) {
    pids_.clear();
    pidsRead_ = enumerations_;
    std::vector<std::pair<Handle, xcb_get_property_cookie_t>> asked;
    asked.reserve(snapshot.size());
    for (const auto& [window, facts] : snapshot)
        if (facts.exists) asked.emplace_back(window, askProperty(c_, window, atoms_.netWmPid));
    if (asked.empty()) return;
    xcb_flush(c_);
    ++roundTrips_;
    for (const auto& [window, cookie] : asked)
        pids_.emplace(window, pidOf(takeProperty(c_, cookie)));
}

Handle X11Backend::activeWindow() {
    if (broken()) return 0;
    drainEvents();
    auto activeCookie = askProperty(c_, root_, atoms_.activeWindow);
    auto checkCookie = askProperty(c_, root_, atoms_.supportingWmCheck);
    auto focusCookie = xcb_get_input_focus(c_);
    xcb_flush(c_);
    ++roundTrips_;
    const auto named = takeProperty(c_, activeCookie).longs();
    const auto check = takeProperty(c_, checkCookie).longs();
    const auto focus = take(c_, xcb_get_input_focus_reply, focusCookie);
    // Whether the window manager that would keep the property still runs: asked before the
    // listing's first batch, so its answer comes with that batch.
    std::optional<xcb_get_property_cookie_t> selfCookie;
    if (!check.empty() && !named.empty() && named[0] != 0)
        selfCookie = askProperty(c_, check[0], atoms_.supportingWmCheck);
    // Only a window the enumeration lists: a stale property may name a window long gone, and
    // the input focus may sit in a client's child window.
    Listing listing;
    const bool ok = list(listing, false);
    const bool wmRuns = selfCookie && checkWindowAlive(check, takeProperty(c_, *selfCookie));
    if (!ok) return 0;
    const auto listed = [&](Handle w) {
        return w != 0 && std::find(listing.windows.begin(), listing.windows.end(), w) !=
                             listing.windows.end();
    };
    if (wmRuns && listed(named[0])) return named[0];
    // No window manager names one (none runs, or one that died left its property behind):
    // the listed window that holds the input focus, or holds the window that does.
    Handle w = focus ? focus->focus : 0;
    for (int depth = 0;
         w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root_ && depth < 64; ++depth) {
        if (listed(w)) return w;
        ++roundTrips_;
        const Tree tree = takeTree(c_, xcb_query_tree(c_, w));
        if (!tree.ok) return 0;
        w = tree.parent;
    }
    return 0;
}

bool X11Backend::tellsOfChange(const xcb_generic_event_t* event) const {
    if (!listening_) return false;
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return e->window == root_ &&
               (e->atom == atoms_.clientListStacking || e->atom == atoms_.clientList ||
                e->atom == atoms_.activeWindow || e->atom == atoms_.supportingWmCheck);
    }
    // The root's own substructure: its children come and go, and with no window manager
    // they are the list. Under one, these come a moment before its client list changes.
    case XCB_CREATE_NOTIFY:
        return reinterpret_cast<const xcb_create_notify_event_t*>(event)->parent == root_;
    case XCB_DESTROY_NOTIFY:
        return reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->event == root_;
    case XCB_MAP_NOTIFY:
        return reinterpret_cast<const xcb_map_notify_event_t*>(event)->event == root_;
    case XCB_UNMAP_NOTIFY:
        return reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->event == root_;
    case XCB_REPARENT_NOTIFY:
        return reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->event == root_;
    default:
        return false;
    }
}

void X11Backend::awaitChange(int timeoutMs) {
    if (broken()) return Backend::awaitChange(timeoutMs);
    if (!listening_) {
        // On this connection only: the mask is this client's own, beside the window
        // manager's. Kept for the backend's life, as a waiting caller asks again and again.
        const std::uint32_t mask =
            XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        listening_ = true;
        changeHeard_ = false;
        return;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const int fd = xcb_get_file_descriptor(c_);
    for (;;) {
        // Also what arrived while other requests were answered, since the last return.
        drainEvents();
        if (changeHeard_ || broken()) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    changeHeard_ = false;
}

} // namespace winsys::x11
