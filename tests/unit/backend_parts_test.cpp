// SPDX-License-Identifier: MIT
// backend_parts_test.cpp: what every backend takes from winsys/: the snapshot held during an
// enumeration, the handle table, the utility's own identity, and the wait for change events.
#include "winsys/change_events.h"
#include "winsys/handle_table.h"
#include "winsys/identity.h"
#include "winsys/snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using winsys::Handle;

// An enumeration as a backend writes it: read once, hold the snapshot, visit each window.
struct Enumerator {
    winsys::Snapshot<std::vector<int>> snapshot;

    template <class Visit> void enumerate(const std::vector<int>& facts, Visit visit) {
        const auto held = snapshot.hold(facts);
        for (int f : facts)
            visit(f);
    }
};

TEST(Snapshot, HoldsOnlyWhileTheCallbackRuns) {
    Enumerator e;
    EXPECT_EQ(e.snapshot.current(), nullptr);
    const std::vector<int> facts{1, 2};
    std::vector<const std::vector<int>*> seen;
    e.enumerate(facts, [&](int) { seen.push_back(e.snapshot.current()); });
    EXPECT_EQ(seen, (std::vector<const std::vector<int>*>{&facts, &facts}));
    EXPECT_EQ(e.snapshot.current(), nullptr);
}

TEST(Snapshot, ACallbackThatThrowsLeavesNoSnapshotBehind) {
    Enumerator e;
    const std::vector<int> facts{1};
    EXPECT_THROW(e.enumerate(facts, [](int) { throw std::runtime_error("callback failed"); }),
                 std::runtime_error);
    EXPECT_EQ(e.snapshot.current(), nullptr);
}

TEST(Snapshot, ANestedEnumerationHoldsItsOwnAndGivesTheOuterOneBack) {
    Enumerator e;
    const std::vector<int> outer{1, 2}, inner{3};
    std::vector<const std::vector<int>*> seen;
    e.enumerate(outer, [&](int f) {
        if (f == 1) {
            // The inner one throws; the outer enumeration catches it and goes on.
            try {
                e.enumerate(inner, [&](int) {
                    seen.push_back(e.snapshot.current());
                    throw std::runtime_error("inner callback failed");
                });
            } catch (const std::runtime_error&) {
            }
        }
        seen.push_back(e.snapshot.current());
    });
    EXPECT_EQ(seen, (std::vector<const std::vector<int>*>{&inner, &outer, &outer}));
    EXPECT_EQ(e.snapshot.current(), nullptr);
}

TEST(HandleTable, NumbersIdsInOrderOfFirstSightAndKeepsThem) {
    winsys::HandleTable<std::string> table;
    const std::string ids[] = {"{6f1c0a52-0000-4000-8000-000000000001}",
                               "{6f1c0a52-0000-4000-8000-000000000002}", "0x2a", ""};
    Handle expected = 1;
    for (const std::string& id : ids)
        EXPECT_EQ(table.handleOf(id), expected++) << id;
    // Seen again, in another order: the same handles.
    EXPECT_EQ(table.handleOf(ids[2]), 3u);
    EXPECT_EQ(table.handleOf(ids[0]), 1u);
    for (Handle h = 1; h <= 4; ++h) {
        ASSERT_NE(table.idOf(h), nullptr) << h;
        EXPECT_EQ(*table.idOf(h), ids[h - 1]);
    }
    EXPECT_EQ(table.idOf(0), nullptr);
    EXPECT_EQ(table.idOf(5), nullptr);
}

TEST(HandleTable, TakesNumericIds) {
    winsys::HandleTable<std::uint64_t> table;
    EXPECT_EQ(table.handleOf(0xFFFF'FFFF'FFFF'FFFFu), 1u);
    EXPECT_EQ(table.handleOf(7), 2u);
    EXPECT_EQ(table.handleOf(0xFFFF'FFFF'FFFF'FFFFu), 1u);
    ASSERT_NE(table.idOf(2), nullptr);
    EXPECT_EQ(*table.idOf(2), 7u);
}

TEST(Identity, TheUtilitysOwnAppIdStandsForTheFormsClass) {
    const winsys::Identity& own = winsys::kOwnIdentity;
    struct Case {
        std::string_view reported;
        std::string_view seen;
    } cases[] = {
        {"io.github.tolvarinsketta.Tolvarinsketta", "THauptform"},
        {"THauptform", "THauptform"},
        {"org.kde.konsole", "org.kde.konsole"},
        {"io.github.tolvarinsketta", "io.github.tolvarinsketta"},
        {"io.github.tolvarinsketta.Tolvarinsketta2", "io.github.tolvarinsketta.Tolvarinsketta2"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(own.classOf(c.reported), c.seen) << c.reported;
    // Another identity is handed through the same rule.
    const winsys::Identity other{
        .appId = "org.example.Other", .className = "TOther", .instanceName = "other"};
    EXPECT_EQ(other.classOf("org.example.Other"), "TOther");
    EXPECT_EQ(other.classOf("io.github.tolvarinsketta.Tolvarinsketta"),
              "io.github.tolvarinsketta.Tolvarinsketta");
}

// A connection that hears events as a case says, recording what the wait asked of it.
struct Events {
    struct Script {
        bool up;           // connected before the wait
        bool opens;        // what open() does
        bool endless;      // an event is always there (a peer that floods)
        int queued;        // events there before the wait
        bool dropsWhenDry; // the connection drops once no event is left
    } script;
    int opened = 0;
    std::vector<int> waits{}; // waitMs of each nextEvent()

    bool connected() const { return script.up; }
    bool nextEvent(int waitMs, int) {
        waits.push_back(waitMs);
        if (script.endless) return true;
        if (script.queued > 0) return --script.queued, true;
        if (script.dropsWhenDry) script.up = false;
        return false;
    }
    bool open() {
        ++opened;
        return script.up = script.opens;
    }
};

TEST(ChangeEvents, AWaitOpensOnceTakesWhatCameAndIsNeverHeldByAFlood) {
    struct Case {
        const char* what;
        Events::Script script;
        bool heard; // false: the caller polls instead
        int opened;
        std::vector<int> waits;
    } cases[] = {
        {"nothing opens: a poll", {false, false, false, 0, false}, false, 1, {}},
        {"opened now: back at once, to read again", {false, true, false, 0, false}, true, 1, {}},
        {"quiet: one wait, for the whole time", {true, false, false, 0, false}, true, 0, {5000}},
        {"three came: taken with the first",
         {true, false, false, 3, false},
         true,
         0,
         {5000, 0, 0, 0}},
        {"dropped: back at once", {true, false, false, 0, true}, true, 0, {5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Events e{c.script};
        EXPECT_EQ(winsys::awaitEvents(
                      e, [&] { return e.open(); }, 5000, 100),
                  c.heard);
        EXPECT_EQ(e.opened, c.opened);
        EXPECT_EQ(e.waits, c.waits);
    }
    Events flood{{true, false, true, 0, false}};
    EXPECT_TRUE(winsys::awaitEvents(
        flood, [] { return false; }, 5000, 100));
    EXPECT_EQ(flood.waits.size(), static_cast<std::size_t>(winsys::kEventsPerWait))
        << "a peer that never stops sending is left to the next wait";
}

} // namespace
