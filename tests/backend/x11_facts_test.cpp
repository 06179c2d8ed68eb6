// SPDX-License-Identifier: MIT
// x11_facts_test.cpp: the X11 backend's titles, classes and states of windows, against the X
// server.
#include "tests/backend/x11_fixture.h"

#include "winsys/x11/title_text.h"

#include <climits>

using namespace x11backend;

namespace {

// --- titles and classes -------------------------------------------------------------------

TEST_F(X11, TitlesComeFromNetWmNameElseConvertedWmName) {
    struct Case {
        const char* options;
        std::string expected;
    } cases[] = {
        {"name=Plain%20title", "Plain title"},
        {"name=K%C3%B6ln%20%E6%9D%B1%E4%BA%AC", "K\xC3\xB6ln \xE6\x9D\xB1\xE4\xBA\xAC"},
        {"wmname=K%F6ln%20%A9", "K\xC3\xB6ln \xC2\xA9"},            // Latin-1 STRING
        {"wmname8=%E6%9D%B1%E4%BA%AC", "\xE6\x9D\xB1\xE4\xBA\xAC"}, // UTF8_STRING WM_NAME
        {"name=Net%20name wmname=Old%20name", "Net name"},          // _NET_WM_NAME wins
        {"instance=untitled", ""},
    };
    std::vector<std::pair<Handle, std::string>> made;
    for (const Case& c : cases)
        made.emplace_back(client.create(c.options), c.expected);
    client.settle();

    for (auto& [w, expected] : made)
        EXPECT_EQ(text(w), expected) << "fresh read of " << w;
    // The same answers from the snapshot an enumeration reads them from.
    struct Seen {
        std::vector<std::pair<Handle, std::string>>* made;
        int checked = 0;
    } seen{&made};
    winsys::EnumWindows(
        [](Handle w, std::intptr_t p) {
            auto* s = reinterpret_cast<Seen*>(p);
            for (auto& [mine, expected] : *s->made)
                if (mine == w) {
                    EXPECT_EQ(text(w), expected) << "snapshot read of " << w;
                    ++s->checked;
                }
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&seen));
    EXPECT_EQ(seen.checked, static_cast<int>(made.size()));
}

TEST(X11TitleText, EachEncodingBecomesUtf8UpToTheFirstNul) {
    using winsys::x11::TitleEncoding;
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes;
        TitleEncoding encoding;
        std::string expected;
    } cases[] = {
        {std::string("K\xC3\xB6ln\0rest", 9), TitleEncoding::Utf8, "K\xC3\xB6ln"},
        {"K\xF6ln \xA9", TitleEncoding::Latin1, "K\xC3\xB6ln \xC2\xA9"},
        {std::string("\xE9\0\xE9", 3), TitleEncoding::Latin1, "\xC3\xA9"},
        {"plain", TitleEncoding::CompoundText, "plain"},
        {"\xE9t\xE9", TitleEncoding::CompoundText, "\xC3\xA9t\xC3\xA9"}, // Latin-1 by default
        // UTF-8 between ESC % G and ESC % @, Latin-1 after it.
        {"\x1B%G\xE6\x9D\xB1\x1B%@\xE9", TitleEncoding::CompoundText, "\xE6\x9D\xB1\xC3\xA9"},
        // Another set (JIS X 0208 in GR): each byte above ASCII is U+FFFD, ASCII stays.
        {"\x1B$)B\xB5\xFE"
         "a",
         TitleEncoding::CompoundText, fffd + fffd + "a"},
        // Latin-1 designated again, in GL and in GR.
        {"\x1B$)B\xB5\x1B-A\xE9", TitleEncoding::CompoundText, fffd + "\xC3\xA9"},
        {"\x1B$)B\xB5\x1B(B\xE9", TitleEncoding::CompoundText, fffd + "\xC3\xA9"},
        {"ab\x1B", TitleEncoding::CompoundText, "ab"}, // an escape cut short
        {"ab\x1B%", TitleEncoding::CompoundText, "ab"},
        {std::string("a\0\x1B%Gb", 6), TitleEncoding::CompoundText, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(winsys::x11::titleFrom(c.bytes, c.encoding), c.expected)
            << "bytes " << ::testing::PrintToString(c.bytes);
}

TEST_F(X11, LongTitlesAreCutBetweenCharacters) {
    std::string e, a;
    for (int i = 0; i < 200; ++i)
        e += "%C3%A9"; // é, two bytes
    for (int i = 0; i < 100; ++i)
        a += "%E3%81%82"; // あ, three bytes
    const Handle two = client.create("name=x" + e);
    const Handle three = client.create("name=" + a);
    const Handle four = client.create("name=xy%F0%9F%98%80%F0%9F%98%80");
    client.settle();
    struct Case {
        Handle window;
        int maxCount;
        std::size_t expectedBytes;
    } cases[] = {
        {two, 255, 253},   // "x" + 126 é; the 127th would end at byte 255
        {two, 256, 255},   // exactly 127 é fit in 255 bytes
        {three, 255, 252}, // 84 あ
        {four, 5, 2},      // no room for the four-byte emoji
        {four, 7, 6},      {four, 1, 0},
    };
    for (const Case& c : cases) {
        const std::string got = text(c.window, c.maxCount);
        EXPECT_EQ(got.size(), c.expectedBytes) << "maxCount " << c.maxCount;
        std::string whole = text(c.window, 4096);
        EXPECT_EQ(whole.substr(0, got.size()), got);
    }
}

TEST_F(X11, ClassNameIsTheClassPartOfWmClass) {
    const Handle a = client.create("name=A instance=alpha class=Alpha%20Class");
    const Handle none = client.create("name=B");
    client.settle();
    EXPECT_EQ(classOf(a), "Alpha Class");
    EXPECT_EQ(classOf(none), "");
}

// --- states -------------------------------------------------------------------------------

TEST_F(X11, IconicAndVisibleFollowTheDesktopState) {
    struct Case {
        const char* what;
        const char* options;
        const char* then; // a command on the window after it is managed, or null
        bool iconic, visible;
    } cases[] = {
        {"normal", "name=normal", nullptr, false, true},
        // Without a window manager nobody acts on an initial IconicState: the window maps.
        {"initially iconic", "name=iconic state=iconic", nullptr, withWm(), true},
        {"iconified later", "name=later", "minimise", withWm(), true},
        {"never mapped", "name=withdrawn state=withdrawn", nullptr, false, false},
        {"withdrawn later", "name=gone", "hide", false, false},
        {"dock", "name=dock type=dock", nullptr, false, false},
        {"desktop", "name=desk type=desktop x=0 y=0 w=300 h=200", nullptr, false, false},
    };
    std::vector<Handle> made;
    for (const auto& c : cases)
        made.push_back(client.create(c.options));
    client.settle();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (cases[i].then) client.ok(std::string(cases[i].then) + " " + std::to_string(made[i]));
    client.settle();
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(winsys::IsIconic(made[i]), cases[i].iconic) << cases[i].what;
        EXPECT_EQ(winsys::IsWindowVisible(made[i]), cases[i].visible) << cases[i].what;
    }
}

TEST_F(X11, HiddenStateCountsAsIconic) {
    // Without a window manager the client's own _NET_WM_STATE stands; a window manager
    // either keeps the window hidden or maps it normally and drops the state, and the
    // answer has to follow whichever it did.
    const Handle w = client.create("name=hidden state=hidden");
    client.settle();
    if (!withWm()) {
        EXPECT_TRUE(winsys::IsIconic(w));
    } else {
        client.ok("minimise " + std::to_string(w));
        client.settle();
        EXPECT_TRUE(winsys::IsIconic(w));
    }
    EXPECT_TRUE(winsys::IsWindowVisible(w));
}

} // namespace
