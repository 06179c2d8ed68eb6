// SPDX-License-Identifier: MIT
// x11_client.h: the testclient helper process that owns test windows, and an independent view of
// the server.
#pragma once

#include "tests/support/helper_process.h"
#include "tests/support/x11_atom.h"
#include "winsys/winsys.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace x11test {

using winsys::Handle;
using winsys::Rect;

// The testclient helper process that owns the test windows; its windows die with it.
class Client {
public:
    // Window managers take their time with many windows on a loaded machine, so answers are
    // awaited long.
    Client() : helper_(TESTCLIENT_PATH, {{}, std::chrono::minutes(4)}) {}
    ~Client() {
        helper_.kill();
        forgotten();
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    std::string send(const std::string& line) { return helper_.ask(line); }
    // Sends a command that must succeed; returns the numbers after "ok".
    std::vector<Handle> ok(const std::string& line) {
        std::vector<Handle> ids;
        for (unsigned long id : helper_.ok(line))
            ids.push_back(static_cast<Handle>(id));
        if (line.rfind("create ", 0) == 0 || line.rfind("many ", 0) == 0)
            made_.insert(made_.end(), ids.begin(), ids.end());
        return ids;
    }
    Handle create(const std::string& options) {
        const auto ids = ok("create " + options);
        return ids.empty() ? 0 : ids[0];
    }
    void settle() { ok("settle"); }
    // The helper's process id, which its windows' _NET_WM_PID names unless told otherwise.
    std::uint32_t pid() const { return static_cast<std::uint32_t>(helper_.pid()); }
    // For many windows at once on a loaded machine: window managers take their time.
    void settle(int seconds) { ok("settle " + std::to_string(seconds)); }

private:
    // Waits (20 s at most) until the window manager has let go of this client's windows.
    // The next client gets the same window ids from the server, and a window manager still
    // unmanaging an old window would resize or move the new one that has its id (openbox
    // did, measured, on a loaded machine).
    void forgotten() {
        if (made_.empty()) return;
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return;
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t a = testsupport::internAtom(c, "_NET_CLIENT_LIST");
        std::sort(made_.begin(), made_.end());
        for (int i = 0; a != XCB_ATOM_NONE && i < 400; ++i) {
            auto* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, a, XCB_ATOM_WINDOW, 0, 0x3FFFFFFF), nullptr);
            bool held = false;
            if (p) {
                const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(p));
                for (int k = 0; k < xcb_get_property_value_length(p) / 4 && !held; ++k)
                    held = std::binary_search(made_.begin(), made_.end(), Handle{ids[k]});
            }
            std::free(p);
            if (!held) break;
            usleep(50 * 1000);
        }
        xcb_disconnect(c);
    }

    testsupport::HelperProcess helper_;
    std::vector<Handle> made_;
};

// An independent view of the server: stacking and geometry as the X server itself has
// them, without the window manager's properties.
class Server {
public:
    Server() {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~Server() { xcb_disconnect(c_); }

    xcb_window_t parentOf(xcb_window_t w) {
        auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
        const xcb_window_t parent = r ? r->parent : 0;
        std::free(r);
        return parent;
    }
    // The root's child that holds w: its frame under a reparenting window manager.
    xcb_window_t topLevelOf(xcb_window_t w) {
        for (xcb_window_t p; (p = parentOf(w)) != 0 && p != root_;)
            w = p;
        return w;
    }
    // The root's children, top first.
    std::vector<xcb_window_t> stackingTopFirst() {
        auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        std::vector<xcb_window_t> out;
        if (r) {
            const xcb_window_t* kids = xcb_query_tree_children(r);
            out.assign(kids, kids + xcb_query_tree_children_length(r));
            std::reverse(out.begin(), out.end());
        }
        std::free(r);
        return out;
    }
    // The given windows ordered as the server stacks their top levels, top first.
    std::vector<Handle> orderTopFirst(const std::vector<Handle>& windows) {
        std::vector<std::pair<std::size_t, Handle>> ranked;
        const auto stack = stackingTopFirst();
        for (Handle w : windows) {
            const auto at = std::find(stack.begin(), stack.end(), topLevelOf(w));
            ranked.emplace_back(static_cast<std::size_t>(at - stack.begin()), w);
        }
        std::sort(ranked.begin(), ranked.end());
        std::vector<Handle> out;
        for (auto& [rank, w] : ranked)
            out.push_back(w);
        return out;
    }
    // The window manager's _NET_CLIENT_LIST; empty where none runs.
    std::vector<Handle> clientList() {
        const xcb_atom_t a = testsupport::internAtom(c_, "_NET_CLIENT_LIST");
        std::vector<Handle> out;
        if (a == XCB_ATOM_NONE) return out;
        auto* p = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root_, a, XCB_ATOM_WINDOW, 0, 0x3FFFFFFF), nullptr);
        if (p) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(p));
            out.assign(ids, ids + xcb_get_property_value_length(p) / 4);
        }
        std::free(p);
        return out;
    }
    // The window manager's decorations around w (_NET_FRAME_EXTENTS), zero where none.
    struct Extents {
        int left = 0, right = 0, top = 0, bottom = 0;
    };
    Extents extents(xcb_window_t w) {
        const xcb_atom_t a = testsupport::internAtom(c_, "_NET_FRAME_EXTENTS");
        Extents e;
        if (a == XCB_ATOM_NONE) return e;
        auto* p = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, a, XCB_ATOM_CARDINAL, 0, 4),
                                         nullptr);
        if (p && xcb_get_property_value_length(p) == 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(p));
            e = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                 static_cast<int>(v[3])};
        }
        std::free(p);
        return e;
    }
    // The outer rectangle of w's top level, border included.
    Rect outer(xcb_window_t w) {
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, topLevelOf(w)), nullptr);
        Rect r;
        if (g) {
            r = {g->x, g->y, g->x + g->width + 2 * g->border_width,
                 g->y + g->height + 2 * g->border_width};
        }
        std::free(g);
        return r;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
};

} // namespace x11test
