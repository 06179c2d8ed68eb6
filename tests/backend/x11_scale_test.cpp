// SPDX-License-Identifier: MIT
// x11_scale_test.cpp: what one list refresh costs the X11 backend in round trips, at any number of
// windows.
#include "tests/backend/x11_fixture.h"

#include <cstdio>
#include <map>
#include <set>

using namespace x11backend;

namespace {

// --- scale ----------------------------------------------------------------------------

// What the list refresh asks of every window.
int visitLikeTheList(Handle w, std::intptr_t p) {
    char buffer[256];
    winsys::IsWindowVisible(w);
    winsys::GetWindowTextA(w, buffer, sizeof buffer);
    winsys::GetClassNameA(w, buffer, sizeof buffer);
    winsys::IsIconic(w);
    ++*reinterpret_cast<int*>(p);
    return 1;
}

// One refresh's cost in round trips, and the windows of mine it listed.
struct Refresh {
    std::uint64_t roundTrips = 0;
    std::size_t mineListed = 0;
};

Refresh refresh(winsys::x11::X11Backend& backend, const std::vector<Handle>& mine) {
    int visits = 0;
    const auto before = backend.roundTrips();
    EXPECT_TRUE(winsys::EnumWindows(visitLikeTheList, reinterpret_cast<std::intptr_t>(&visits)));
    Refresh r;
    r.roundTrips = backend.roundTrips() - before;
    r.mineListed = enumeratedAmong(mine).size();
    return r;
}

class Scale : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto b = winsys::x11::X11Backend::open(nullptr, &error);
        ASSERT_TRUE(b) << error;
        backend = b.get();
        winsys::install(std::move(b));
    }
    void TearDown() override { winsys::install(nullptr); }
    winsys::x11::X11Backend* backend = nullptr;
};

TEST_F(Scale, ARefreshCostsTheSameFewRoundTripsAtAnyNumberOfWindows) {
    // Window managers take worse than quadratic time to take on many windows at once (openbox
    // needed 0.5 s for 100 here, 1.8 s for 200 and 9 to 13 s for 400), so the large count is
    // small under them; AWindowManagersWholeListComesThrough covers a long list.
    const std::vector<int> counts =
        withWm() ? std::vector<int>{10, 100} : std::vector<int>{10, 2000, 5000};
    std::vector<std::uint64_t> costs;
    for (int n : counts) {
        Client client;
        // Half the titles in WM_NAME only, so the second batch is part of the cost.
        auto mine = client.ok("many " + std::to_string(n / 2) + " name=net%20# w=20 h=20");
        const auto old =
            client.ok("many " + std::to_string(n - n / 2) + " wmname=old%20# w=20 h=20");
        mine.insert(mine.end(), old.begin(), old.end());
        client.settle(120);
        const Refresh r = refresh(*backend, mine);
        costs.push_back(r.roundTrips);
        EXPECT_EQ(r.mineListed, static_cast<std::size_t>(n)) << "n=" << n;
        EXPECT_LE(r.roundTrips, 5u) << "n=" << n;
        std::printf("refresh with %d windows: %llu round trips\n", n,
                    static_cast<unsigned long long>(r.roundTrips));
    }
    for (std::size_t i = 1; i < costs.size(); ++i)
        EXPECT_EQ(costs[i], costs[0]);
}

TEST_F(Scale, FramedClientsCostTheSameFewRoundTripsAtAnyNumber) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties to itself";
    // The stand-in frames every client twice, as deep as any window manager does, and
    // lists them in the reverse of the server's order.
    std::vector<std::uint64_t> costs;
    for (int n : {10, 2000}) {
        Client client;
        const auto mine = client.ok("many " + std::to_string(n) + " name=framed%20# w=20 h=20");
        client.settle();
        StandIn wm;
        std::vector<Handle> serverTopFirst;
        for (Handle w : mine) {
            const xcb_window_t outer = wm.window(wm.root());
            wm.reparent(w, wm.window(outer));
            serverTopFirst.insert(serverTopFirst.begin(), w);
        }
        wm.list("_NET_CLIENT_LIST_STACKING", serverTopFirst);
        EXPECT_EQ(enumerated(), serverTopFirst) << "n=" << n;
        const Refresh r = refresh(*backend, mine);
        costs.push_back(r.roundTrips);
        EXPECT_EQ(r.mineListed, static_cast<std::size_t>(n));
        EXPECT_LE(r.roundTrips, 5u) << "n=" << n;
        std::printf("refresh of %d clients in nested frames: %llu round trips\n", n,
                    static_cast<unsigned long long>(r.roundTrips));
    }
    EXPECT_EQ(costs[0], costs[1]);
}

TEST_F(Scale, UnderAWindowManagerTheFactsGoWithTheParentsInOneBatch) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties to itself";
    // First the root's lists; then the check, every client's parent and every client's
    // facts at once. Each frame level deeper costs one batch, titles in WM_NAME one.
    struct Case {
        const char* titles;
        int depth;
        std::uint64_t roundTrips;
    } cases[] = {
        {"name=net%20#", 1, 2},
        {"wmname=old%20#", 1, 3},
        {"name=net%20#", 2, 3},
    };
    for (const Case& k : cases) {
        Client client;
        const auto mine = client.ok(std::string("many 50 ") + k.titles + " w=20 h=20");
        client.settle();
        StandIn wm;
        std::vector<Handle> serverTopFirst;
        for (Handle w : mine) {
            xcb_window_t frame = wm.window(wm.root());
            for (int level = 1; level < k.depth; ++level)
                frame = wm.window(frame);
            wm.reparent(w, frame);
            serverTopFirst.insert(serverTopFirst.begin(), w);
        }
        // Listed bottom first the other way round: only the server's order may count.
        wm.list("_NET_CLIENT_LIST_STACKING", serverTopFirst);
        const Refresh r = refresh(*backend, mine);
        EXPECT_EQ(r.mineListed, mine.size()) << k.titles << ", depth " << k.depth;
        EXPECT_EQ(r.roundTrips, k.roundTrips) << k.titles << ", depth " << k.depth;
        EXPECT_EQ(enumerated(), serverTopFirst) << k.titles << ", depth " << k.depth;
    }
}

TEST_F(Scale, AWindowManagersWholeListComesThrough) {
    if (withWm()) GTEST_SKIP() << "needs the root's properties to itself";
    // A stand-in window manager: the check window and a stacking list of 5,000 windows,
    // written by this test, are all the backend goes by.
    Client client;
    const auto mine = client.ok("many 5000 name=listed%20# w=10 h=10");
    ASSERT_EQ(mine.size(), 5000u);
    client.settle();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto atom = [&](const char* name) { return testsupport::internAtom(c, name); };
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t stacking = atom("_NET_CLIENT_LIST_STACKING");
    const xcb_window_t self = xcb_generate_id(c);
    xcb_create_window(c, 0, self, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, self, check, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, check, XCB_ATOM_WINDOW, 32, 1, &self);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, stacking, XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(mine.size()), mine.data());
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    const auto listed = enumerated();
    EXPECT_EQ(listed, std::vector<Handle>(mine.rbegin(), mine.rend())) << "the list reversed";
    const Refresh r = refresh(*backend, mine);
    EXPECT_EQ(r.mineListed, mine.size());
    EXPECT_LE(r.roundTrips, 5u);
    std::printf("refresh of a 5000-window list: %llu round trips\n",
                static_cast<unsigned long long>(r.roundTrips));
    xcb_delete_property(c, root, check);
    xcb_delete_property(c, root, stacking);
    // Disconnecting may drop what the server has not carried out yet: a check left behind would
    // pass for a window manager, so a round trip first.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace

// What a caller choosing by process reads of every window.
int visitReadingPids(Handle w, std::intptr_t p) {
    auto& pids = *reinterpret_cast<std::map<Handle, std::uint32_t>*>(p);
    std::uint32_t pid = 0;
    if (winsys::WindowProcessId(w, &pid)) pids[w] = pid;
    return 1;
}

TEST_F(Scale, ReadingEveryProcessIdInARefreshCostsOneBatchMore) {
    const std::vector<int> counts =
        withWm() ? std::vector<int>{10, 100} : std::vector<int>{10, 2000};
    for (int n : counts) {
        Client client;
        // Each window claims a process of its own, and every third none, so that a pid
        // landing on the wrong window or a missing one showing up shows.
        std::map<Handle, std::uint32_t> claimed;
        std::set<Handle> made;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t pid = i % 3 == 2 ? 0 : 70000 + i;
            const Handle w = client.create("name=pid%20" + std::to_string(i) +
                                           " pid=" + std::to_string(pid) + " w=20 h=20");
            made.insert(w);
            if (pid) claimed[w] = pid;
        }
        client.settle(120);

        const auto plain = backend->roundTrips();
        int visits = 0;
        ASSERT_TRUE(
            winsys::EnumWindows(visitLikeTheList, reinterpret_cast<std::intptr_t>(&visits)));
        const auto plainCost = backend->roundTrips() - plain;

        std::map<Handle, std::uint32_t> read;
        const auto before = backend->roundTrips();
        ASSERT_TRUE(winsys::EnumWindows(visitReadingPids, reinterpret_cast<std::intptr_t>(&read)));
        const auto cost = backend->roundTrips() - before;
        EXPECT_EQ(cost, plainCost + 1) << "n=" << n;

        std::map<Handle, std::uint32_t> mine;
        for (const auto& [w, pid] : read)
            if (made.count(w)) mine[w] = pid;
        EXPECT_EQ(mine, claimed) << "n=" << n;
        std::printf("refresh with %d windows: %llu round trips, %llu reading every pid\n", n,
                    static_cast<unsigned long long>(plainCost),
                    static_cast<unsigned long long>(cost));

        // Outside an enumeration a pid is one request.
        const auto [window, pid] = *claimed.begin();
        const auto single = backend->roundTrips();
        std::uint32_t got = 0;
        EXPECT_TRUE(winsys::WindowProcessId(window, &got));
        EXPECT_EQ(got, pid);
        EXPECT_EQ(backend->roundTrips() - single, 1u);
    }
}
