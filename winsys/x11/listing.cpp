// SPDX-License-Identifier: MIT
// listing.cpp: the top-level windows in the X server's own stacking order, top first.
#include "x11_backend.h"

#include "replies.h"

#include <algorithm>

namespace winsys::x11 {

namespace {

// Deeper than any window manager nests its frames (kwin_x11 puts two windows between a
// client and the root); a client still unplaced then takes its place from the list.
constexpr int kMaxFrameDepth = 8;

// The window manager's clients, listed bottom first, in the X server's stacking order, top
// first, as positions in clients. Each client stands where its frame (its ancestor among
// the root's children) stands; window managers' own stacking lists can be stale (fluxbox
// keeps creation order). The parents are asked level by level for all clients at once, so
// the number of batches follows the depth of the frames, not the number of windows;
// firstLevel holds the already sent query of every client. A client that is gone is left
// out; one whose frame cannot be found (it vanished, or is not yet among the root's
// children) stands right above the client listed before it.
std::vector<std::size_t> stackAsTheServerDoes(xcb_connection_t* c, xcb_window_t root,
                                              const std::vector<Handle>& clients,
                                              const std::vector<xcb_window_t>& rootChildren,
                                              std::vector<xcb_query_tree_cookie_t> firstLevel,
                                              std::uint64_t& roundTrips) {
    std::unordered_map<xcb_window_t, std::int64_t> rankOf; // bottom is 0
    rankOf.reserve(rootChildren.size());
    for (std::size_t i = 0; i < rootChildren.size(); ++i)
        rankOf.emplace(rootChildren[i], static_cast<std::int64_t>(i));

    constexpr std::int64_t kUnplaced = -1, kGone = -2;
    std::vector<std::int64_t> rank(clients.size(), kUnplaced);
    std::vector<xcb_window_t> asked(clients.begin(), clients.end()); // whose parent is asked
    std::vector<std::size_t> open(clients.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    std::vector<xcb_query_tree_cookie_t> cookies = std::move(firstLevel);
    for (int depth = 0; !open.empty(); ++depth) {
        if (depth > 0) {
            cookies.clear();
            for (std::size_t i : open)
                cookies.push_back(xcb_query_tree(c, asked[i]));
            xcb_flush(c);
            ++roundTrips;
        }
        std::vector<std::size_t> deeper;
        for (std::size_t k = 0; k < open.size(); ++k) {
            const std::size_t i = open[k];
            // Only the parent is needed; the children are read by takeTree all the same.
            const Tree t = takeTree(c, cookies[k]);
            if (!t.ok) {
                if (depth == 0) rank[i] = kGone; // the client itself no longer exists
                continue;
            }
            if (t.parent == root) {
                auto at = rankOf.find(asked[i]);
                if (at != rankOf.end()) rank[i] = at->second;
            } else if (auto at = rankOf.find(t.parent); at != rankOf.end()) {
                rank[i] = at->second;
            } else if (t.parent != XCB_WINDOW_NONE) {
                asked[i] = t.parent;
                deeper.push_back(i);
            }
        }
        if (depth + 1 >= kMaxFrameDepth) break;
        open.swap(deeper);
    }

    // Sorted bottom first by (frame's place, place in the list): clients sharing a frame,
    // and unplaced ones, keep the window manager's order.
    struct Entry {
        std::int64_t rank;
        std::size_t listed;
    };
    std::vector<Entry> entries;
    entries.reserve(clients.size());
    std::int64_t below = kUnplaced;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (rank[i] == kGone) continue;
        if (rank[i] != kUnplaced) below = rank[i];
        entries.push_back({rank[i] == kUnplaced ? below : rank[i], i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.listed < b.listed;
    });
    std::vector<std::size_t> out;
    out.reserve(entries.size());
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        out.push_back(e->listed);
    return out;
}

} // namespace

bool X11Backend::list(Listing& out, bool withFacts) {
    out = Listing{};
    if (broken()) return false;
    drainEvents();
    auto checkCookie = askProperty(c_, root_, atoms_.supportingWmCheck);
    auto stackingCookie = askProperty(c_, root_, atoms_.clientListStacking);
    auto clientsCookie = askProperty(c_, root_, atoms_.clientList);
    auto treeCookie = xcb_query_tree(c_, root_);
    ++roundTrips_;
    const auto check = takeProperty(c_, checkCookie).longs();
    auto clients = takeProperty(c_, stackingCookie).longs(); // bottom to top
    auto mapped = takeProperty(c_, clientsCookie).longs();   // in the order they were mapped
    const Tree tree = takeTree(c_, treeCookie);
    if (broken()) return false;

    if (!check.empty()) {
        // A window manager's clients are all there is: its own helper windows among the
        // root's children are not for the list (xfwm4 sets no stacking list until it
        // manages two clients). The clients are known now, only their order is not: the
        // check, their parents and their facts go in one batch.
        if (clients.empty()) clients.swap(mapped);
        const std::vector<Handle> listed(clients.begin(), clients.end());
        auto selfCookie = askProperty(c_, check[0], atoms_.supportingWmCheck);
        std::vector<xcb_query_tree_cookie_t> parents;
        parents.reserve(listed.size());
        for (Handle w : listed)
            parents.push_back(xcb_query_tree(c_, w));
        std::vector<FactCookies> facts;
        if (withFacts) facts = askFacts(listed);
        xcb_flush(c_);
        ++roundTrips_;
        if (checkWindowAlive(check, takeProperty(c_, selfCookie))) {
            const std::vector<std::size_t> order = stackAsTheServerDoes(
                c_, root_, listed, tree.children, std::move(parents), roundTrips_);
            std::vector<Facts> all;
            if (withFacts) all = takeFacts(listed, facts);
            out.windows.reserve(order.size());
            for (std::size_t i : order) {
                out.windows.push_back(listed[i]);
                if (withFacts) out.facts.push_back(std::move(all[i]));
            }
            return !broken();
        }
        for (auto cookie : parents)
            xcb_discard_reply(c_, cookie.sequence);
        discardFacts(facts);
    }
    if (!tree.ok) return false;
    out.windows = rootChildrenTopFirst(tree.children);
    if (withFacts) out.facts = readFacts(out.windows);
    return !broken();
}

std::vector<Handle>
X11Backend::rootChildrenTopFirst(const std::vector<std::uint32_t>& rootChildren) {
    // The root's children, top first; a frame of a window manager without EWMH stands for
    // its client, the frame's child with WM_STATE, so two bounded batches find them.
    // Override-redirect windows (menus, tooltips) are nobody's top-level windows.
    std::vector<Handle> tops(rootChildren.rbegin(), rootChildren.rend());
    struct Level {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state;
        xcb_query_tree_cookie_t tree;
    };
    std::vector<Level> level;
    level.reserve(tops.size());
    for (Handle w : tops)
        level.push_back({xcb_get_window_attributes(c_, w), askPresence(c_, w, atoms_.wmState),
                         xcb_query_tree(c_, w)});
    xcb_flush(c_);
    ++roundTrips_;
    std::vector<bool> keep(tops.size(), false);
    std::vector<std::vector<xcb_window_t>> kidsOf(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const auto attrs = take(c_, xcb_get_window_attributes_reply, level[i].attributes);
        const bool managed = takeProperty(c_, level[i].state).present;
        Tree t = takeTree(c_, level[i].tree);
        keep[i] = attrs && !attrs->override_redirect;
        if (keep[i] && !managed && t.ok) kidsOf[i].assign(t.children.rbegin(), t.children.rend());
    }
    std::vector<std::vector<xcb_get_property_cookie_t>> deeper(tops.size());
    bool asked = false;
    for (std::size_t i = 0; i < tops.size(); ++i)
        for (xcb_window_t k : kidsOf[i]) {
            deeper[i].push_back(askPresence(c_, k, atoms_.wmState));
            asked = true;
        }
    if (asked) {
        xcb_flush(c_);
        ++roundTrips_;
    }
    std::vector<Handle> out;
    out.reserve(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        Handle client = tops[i];
        for (std::size_t j = 0; j < deeper[i].size(); ++j)
            if (takeProperty(c_, deeper[i][j]).present && client == tops[i]) client = kidsOf[i][j];
        if (keep[i]) out.push_back(client);
    }
    return out;
}

} // namespace winsys::x11
