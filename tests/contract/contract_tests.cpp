// SPDX-License-Identifier: MIT
// contract_tests.cpp: what the window operations do on every window system, checked on real
// windows that the linked backend fixture makes.
#include "desktop_test.h"
#include "tests/support/wait.h"
#include "tests/support/winsys_probe.h"

#include "winsys/winsys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using contract::desktop;
using contract::Difference;
using contract::WindowWanted;
using testsupport::classOf;
using testsupport::enumerated;
using testsupport::show;
using testsupport::text;
using winsys::Handle;
using winsys::Rect;

namespace {

// Prints bytes so that a failing title is readable whatever it holds.
std::string escaped(const std::string& bytes) {
    std::ostringstream s;
    // Printable ASCII bytes pass through as they are; every other byte, and the backslash itself,
    // becomes \x and its hex value with no padding, so 0xFF prints as \xff and 0x01 as \x1.
    // Escaping the backslash keeps a literal "\x41" in a title apart from an escaped byte.
    // std::dec puts the stream back so the next number is not written in hex.
    for (unsigned char c : bytes)
        if (c >= 0x20 && c < 0x7F && c != '\\')
            s << c;
        else
            s << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    return s.str();
}

// Turns a position and size into the left, top, right, bottom Rect the backend uses: frameAt(120,
// 100, 400, 300) is {120, 100, 520, 400}.
Rect frameAt(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

// Looks through the whole enumeration, the desktop's other windows included, so a window counts as
// listed wherever it stands in the stacking.
bool listed(Handle w) {
    const auto all = enumerated();
    return std::find(all.begin(), all.end(), w) != all.end();
}

// The fixture for most checks. Its make() fills in a default frame and class, so that each test
// gives only what it is checking.
class Contract : public contract::DesktopTest {
protected:
    // Hides DesktopTest::make; the shadows test calls the base directly for the overload that
    // takes shadows.
    Handle make(const std::string& title, const Rect& frame = frameAt(120, 100, 400, 300),
                const std::string& className = "ContractTest") {
        return DesktopTest::make(title, frame, className);
    }

    // The frame after a change, as the desktop itself has it where the fixture can tell. A
    // backend waits a bounded time for a client to take its size, which a loaded machine can
    // outlast: the frame is waited for, bounded against a hang.
    static void expectFrame(Handle w, const Rect& expected, const std::string& what) {
        // Starts as a frame that no case here expects, so a read that writes nothing cannot pass
        // by accident.
        Rect got{-1, -1, -1, -1};
        // Polls until the backend and, where the fixture has one, the desktop's own view both show
        // the expected frame. The checks below read again, so when the wait ends without a match
        // they report the frame that is there then.
        testsupport::waitFor([&] {
            const auto byHand = desktop().frameByHand(w);
            return winsys::GetWindowRect(w, &got) && got == expected &&
                   (!byHand || *byHand == expected);
        });
        // ASSERT returns from this helper only, which skips the comparisons that would otherwise
        // print a frame that was never read.
        ASSERT_TRUE(winsys::GetWindowRect(w, &got)) << what;
        EXPECT_EQ(got, expected) << what << ": GetWindowRect " << show(got) << ", expected "
                                 << show(expected);
        // A nullopt here means the fixture has no view of its own, and only the backend's answer
        // is checked.
        if (const auto byHand = desktop().frameByHand(w)) {
            EXPECT_EQ(*byHand, expected) << what << ": the desktop has " << show(*byHand);
        }
    }
};

// The do/while(false) makes the macro a single statement, so it is safe after an if. GTEST_SKIP
// returns from the enclosing function, so the macro belongs at the top of a test body.
#define SKIP_WHERE_IT_DIFFERS(difference)                                                          \
    do {                                                                                           \
        if (const auto why = desktop().differs(difference))                                        \
            GTEST_SKIP() << desktop().name() << " differs: " << *why;                              \
    } while (false)

// --- enumeration order ----------------------------------------------------------------------

TEST_F(Contract, EnumerationListsTopFirstAndFollowsEveryRaise) {
    // Each make() puts its window in front of the earlier ones, and the offsets keep the three
    // overlapping, so their stacking is c, b, a.
    const Handle a = make("Order A", frameAt(100, 100, 300, 200));
    const Handle b = make("Order B", frameAt(140, 130, 300, 200));
    const Handle c = make("Order C", frameAt(180, 160, 300, 200));
    // Only the windows this test made are compared, so the desktop's own windows may lie anywhere
    // in the enumeration.
    EXPECT_EQ(mineInOrder(), (std::vector<Handle>{c, b, a})) << "a window made last is first";

    // A raise moves only that window to the front and keeps the others in order: {c, b, a} becomes
    // {a, c, b}, then raising b gives {b, a, c}.
    EXPECT_TRUE(winsys::BringWindowToTop(a));
    EXPECT_EQ(mineInOrder(), (std::vector<Handle>{a, c, b})) << "after BringWindowToTop";
    EXPECT_TRUE(winsys::BringWindowToTop(b));
    EXPECT_EQ(mineInOrder(), (std::vector<Handle>{b, a, c})) << "after another";
}

TEST_F(Contract, EnumerationFollowsARaiseByTheDesktopsOwnMeans) {
    SKIP_WHERE_IT_DIFFERS(Difference::NoRaiseByHand);
    const Handle a = make("Hand A", frameAt(100, 100, 300, 200));
    const Handle b = make("Hand B", frameAt(140, 130, 300, 200));
    // raiseByHand returns once the desktop has the window on top, so the enumeration can be
    // compared at once.
    desktop().raiseByHand(a);
    EXPECT_EQ(mineInOrder(), (std::vector<Handle>{a, b}));
    desktop().raiseByHand(b);
    EXPECT_EQ(mineInOrder(), (std::vector<Handle>{b, a}));
}

TEST_F(Contract, EnumerationStopsWhenTheCallbackSaysSo) {
    // Two windows, so that the enumeration has more than one to visit and stopping early can be
    // seen.
    make("Stop A");
    make("Stop B");
    int visits = 0;
    // The callback returns 0 after its first visit. EnumWindows must still report success: a stop
    // asked for by the callback is not a failure.
    EXPECT_TRUE(winsys::EnumWindows(
        [](Handle, std::intptr_t p) {
            // The lambda captures nothing, so the counter reaches it through the intptr_t
            // parameter.
            ++*reinterpret_cast<int*>(p);
            return 0;
        },
        reinterpret_cast<std::intptr_t>(&visits)));
    EXPECT_EQ(visits, 1);
}

// --- titles ---------------------------------------------------------------------------------

struct TitleCase {
    // maxCount counts the terminating zero, so a buffer of 255 holds at most 254 bytes of title;
    // that is why the ASCII case below expects 254.
    const char* what;
    std::string title;
    int maxCount;         // the buffer GetWindowTextA gets
    std::size_t expected; // bytes it copies (the title cut between characters); npos: all
};

// Joins times copies of piece; zero or a negative count gives an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Runs the one title test once for each TitleCase of the instantiation below.
class Titles : public Contract, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, ReadBackCutBetweenCharactersAndFindTheirWindow) {
    const TitleCase& c = GetParam();
    const Handle w = make(c.title, frameAt(150, 120, 320, 200), "ContractTitle");
    // expected is npos for titles that fit, and substr then yields the whole title.
    const std::string got = text(w, c.maxCount);
    EXPECT_EQ(escaped(got), escaped(c.title.substr(0, c.expected)));
    EXPECT_EQ(escaped(text(w)), escaped(c.title)) << "the whole title";

    // A null class matches windows of any class.
    EXPECT_EQ(winsys::FindWindowA(nullptr, c.title.c_str()), w) << "a listed title finds it";
    EXPECT_EQ(winsys::FindWindowA("ContractTitle", c.title.c_str()), w) << "with its class";
    EXPECT_EQ(winsys::FindWindowA("NoSuchClass", c.title.c_str()), 0u) << "with another class";
    // Only when the read was cut: the cut text is a prefix of the title, and FindWindowA must not
    // treat a prefix as a match.
    if (got.size() < c.title.size()) {
        EXPECT_EQ(winsys::FindWindowA("ContractTitle", got.c_str()), 0u)
            << "a cut title is not the whole title";
    }
}

// The what field names each instance, so every value must be unique and usable as a test name. In
// UnpairedSurrogateCut a buffer of 5 leaves 4 bytes; "ab" takes 2, and the surrogate's 3 bytes
// would end at byte 5, so only "ab" comes back.
INSTANTIATE_TEST_SUITE_P(
    Contract, Titles,
    ::testing::Values(
        TitleCase{"Ascii", "Plain title", 256, std::string::npos},
        TitleCase{"Japanese", "リサイズ（テスト）ウィンドウ", 256, std::string::npos},
        TitleCase{"ThreeHundredAscii", repeated("x", 300), 255, 254},
        // 84 あ take 252 bytes; the 85th would end at byte 255.
        TitleCase{"ThreeHundredJapanese", repeated("\xE3\x81\x82", 300), 255, 252},
        // 126 é after "x": byte 254 would be the first half of the 127th.
        TitleCase{"TwoByteCutInside", "x" + repeated("\xC3\xA9", 200), 255, 253},
        // A four-byte character (a surrogate pair in UTF-16) from byte 252 to 255.
        TitleCase{"FourByteCutInside", repeated("a", 252) + repeated("\xF0\x9F\x98\x80", 20), 255,
                  252},
        // A lone high and a lone low surrogate, as WTF-8: three bytes each, cut as one.
        TitleCase{"UnpairedSurrogates", "a\xED\xA0\x80z\xED\xBF\xBF", 256, std::string::npos},
        TitleCase{"UnpairedSurrogateCut", "ab\xED\xA0\x80", 5, 2},
        TitleCase{"ControlCharacters", "tab\there\nline\r\x01\x1B[31m\x7F", 256, std::string::npos},
        TitleCase{"DirectionOverride", "\xE2\x80\xAEtxt.exe", 256, std::string::npos}),
    [](const auto& info) { return std::string(info.param.what); });

// The title is 4095 + 3 + 6142 bytes, exactly 10 KiB.
TEST_F(Contract, ATenKilobyteTitleComesBackWhole) {
    SKIP_WHERE_IT_DIFFERS(Difference::LongTitlesCut);
    // あ from byte 4095 to 4098: a reader that stops at 4 KiB cuts it in half.
    const std::string title =
        repeated("a", 4095) + "\xE3\x81\x82" + repeated("b", 10 * 1024 - 4098);
    const Handle w = make(title, frameAt(150, 120, 320, 200), "ContractLongTitle");
    // One byte more than the title, for the terminating zero, so nothing needs to be cut.
    const std::string got = text(w, static_cast<int>(title.size()) + 1);
    // The whole title, compared without printing 10 KiB of it.
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), title.begin(), title.end()).first - got.begin());
    // same counts the leading bytes that agree; mismatch with four iterators stops at the end of
    // the shorter string, so a short read is measured without reading past it.
    EXPECT_TRUE(got == title) << got.size() << " bytes of " << title.size()
                              << ", the same up to byte " << same;
    // The lookup too must compare the full 10 KiB and not a cut copy.
    EXPECT_EQ(winsys::FindWindowA("ContractLongTitle", title.c_str()), w);
}

TEST_F(Contract, TitlesThatAreNotUnicodeComeBackAsTheyAre) {
    SKIP_WHERE_IT_DIFFERS(Difference::NonUnicodeTitles);
    // 0xFF and 0xFE never occur in UTF-8, and the final 0xC3 is a lead byte with nothing after it,
    // so each of the three must survive as a raw byte.
    const std::string raw = "raw \xFF\xFE bytes \xC3";
    const Handle w = make(raw);
    EXPECT_EQ(escaped(text(w)), escaped(raw));
    EXPECT_EQ(winsys::FindWindowA(nullptr, raw.c_str()), w);
}

TEST_F(Contract, AnEmptyTitleReadsAsNothingAndFindsNothing) {
    // The window exists and is listed, yet its empty title must not make it findable.
    const Handle w = make("");
    EXPECT_EQ(text(w), "");
    // An empty title asked for matches no window, not even the untitled one just made.
    EXPECT_EQ(winsys::FindWindowA(nullptr, ""), 0u);
    EXPECT_TRUE(listed(w)) << "an untitled window is a window all the same";
}

TEST_F(Contract, FindWindowTakesTheUpperOfTwinsAndTheExactTitle) {
    // The twins share a title but not a class. upper is made second and so stands in front.
    const Handle lower = make("Twin title", frameAt(100, 100, 300, 200), "TwinLower");
    const Handle upper = make("Twin title", frameAt(130, 130, 300, 200), "TwinUpper");
    // With no class given, the frontmost of the windows with that title wins.
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin title"), upper);
    EXPECT_EQ(winsys::FindWindowA("TwinLower", "Twin title"), lower) << "the class decides";

    // Titles that differ in case only are different titles.
    const Handle mixed = make("Case Title");
    const Handle shouting = make("CASE TITLE");
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Case Title"), mixed);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "CASE TITLE"), shouting);
    // The lowercase spelling matches neither window: titles are compared with case.
    EXPECT_EQ(winsys::FindWindowA(nullptr, "case title"), 0u);
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Case"), 0u) << "a prefix is not the title";

    // After lower is raised it is in front, so the same lookup now follows the new stacking.
    EXPECT_TRUE(winsys::BringWindowToTop(lower));
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Twin title"), lower) << "after the lower one rose";
}

// --- window ids ---------------------------------------------------------------------------

TEST_F(Contract, AWindowIdFindsItsWindowAndNoOther) {
    const Handle a = make("Id A", frameAt(100, 100, 300, 200));
    const Handle b = make("Id B", frameAt(140, 130, 300, 200));
    const std::string idA = winsys::WindowId(a);
    const std::string idB = winsys::WindowId(b);
    // An empty id is among the malformed ones below that must find nothing, so a real window's id
    // has to be non-empty.
    ASSERT_FALSE(idA.empty());
    EXPECT_NE(idA, idB);
    EXPECT_EQ(winsys::WindowById(idA), a);
    EXPECT_EQ(winsys::WindowById(idB), b);

    // Trailing or leading junk checks that the whole string must parse. 23 nines exceed any 64-bit
    // number, so an overflow must not wrap round to a real window.
    for (const std::string& malformed :
         {std::string(), std::string("nonsense"), idA + "x", "x" + idA, std::string("-1"),
          std::string("99999999999999999999999")})
        EXPECT_EQ(winsys::WindowById(malformed), 0u) << "\"" << malformed << "\"";

    // Once a is destroyed its id finds nothing, and b's id is unaffected.
    destroy(a);
    EXPECT_EQ(winsys::WindowById(idA), 0u) << "a vanished window's id";
    EXPECT_EQ(winsys::WindowById(idB), b) << "the other window's still finds it";
}

// --- processes and the focus -----------------------------------------------------------------

TEST_F(Contract, AWindowNamesTheProcessThatMadeIt) {
    const Handle a = make("Pid A", frameAt(100, 100, 300, 200));
    const Handle b = make("Pid B", frameAt(140, 130, 300, 200));
    const auto madeA = desktop().processByHand(a);
    // Only the fixture knows which process it started, so without that the check has nothing to
    // compare against.
    if (!madeA) GTEST_SKIP() << desktop().name() << " cannot tell which process made a window";
    std::uint32_t pid = 0;
    ASSERT_TRUE(winsys::WindowProcessId(a, &pid));
    EXPECT_EQ(pid, *madeA);
    ASSERT_TRUE(winsys::WindowProcessId(b, &pid));
    EXPECT_EQ(pid, desktop().processByHand(b).value_or(0));

    // Inside an enumeration, as a caller choosing by process reads it, the answer is the same.
    struct Seen {
        // a and b pick this test's windows out of the enumeration; pids records each one seen,
        // with 0 where the read failed.
        Handle a, b;
        std::vector<std::pair<Handle, std::uint32_t>> pids;
    } seen{a, b, {}};
    winsys::EnumWindows(
        [](Handle w, std::intptr_t param) {
            auto* s = reinterpret_cast<Seen*>(param);
            std::uint32_t p = 0;
            if (w == s->a || w == s->b)
                s->pids.emplace_back(w, winsys::WindowProcessId(w, &p) ? p : 0);
            // Returning 1 keeps the walk going, so both windows are reached whatever their place
            // in the stacking.
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&seen));
    for (const auto& [w, p] : seen.pids)
        EXPECT_EQ(p, desktop().processByHand(w).value_or(0)) << "during an enumeration";
    // Each window must be visited exactly once: two entries, no more.
    EXPECT_EQ(seen.pids.size(), 2u);

    // A value no real process read is expected to give, so a call that fails but still writes is
    // caught.
    pid = 12345;
    destroy(a);
    EXPECT_FALSE(winsys::WindowProcessId(a, &pid)) << "a vanished window";
    EXPECT_FALSE(winsys::WindowProcessId(0, &pid));
    EXPECT_EQ(pid, 12345u) << "nothing written for no window";
}

TEST_F(Contract, TheFocusedWindowIsTheActiveOne) {
    const Handle a = make("Focus A", frameAt(100, 100, 300, 200));
    const Handle b = make("Focus B", frameAt(460, 130, 300, 200));
    // Focus can only be checked where the fixture can set it without going through winsys.
    if (!desktop().focusByHand(a))
        GTEST_SKIP() << desktop().name() << " cannot focus a window by its own means";
    // The desktop has focused it; a compositor's listing may still be on its way.
    testsupport::waitFor([&] { return winsys::ActiveWindow() == a; });
    EXPECT_EQ(winsys::ActiveWindow(), a);
    ASSERT_TRUE(desktop().focusByHand(b));
    testsupport::waitFor([&] { return winsys::ActiveWindow() == b; });
    EXPECT_EQ(winsys::ActiveWindow(), b);
    destroy(b);
    // Which window becomes active after b goes is the desktop's choice, so the only check is that
    // it is not b.
    testsupport::waitFor([&] { return winsys::ActiveWindow() != b; });
    EXPECT_NE(winsys::ActiveWindow(), b) << "a vanished window is not the active one";
}

// --- classes --------------------------------------------------------------------------------

TEST_F(Contract, ClassNamesAreCutAtThirtyBytesBetweenCharacters) {
    // A buffer of 31 leaves 30 bytes. The third name is 37 bytes; 9 characters after "a" take 28,
    // and the tenth would need bytes 28 to 30, one more than fits.
    struct Case {
        std::string className;
        std::string expected; // from GetClassNameA with 31 bytes
    } cases[] = {
        {"ShortClass", "ShortClass"},
        {repeated("C", 40), repeated("C", 30)},
        // "a" and ten クラス characters: the tenth would end at byte 31.
        {"a" + repeated("\xE3\x82\xAF", 12), "a" + repeated("\xE3\x82\xAF", 9)},
    };
    for (const Case& c : cases) {
        // Every case makes its own window with the same title; they are read by handle, so the
        // shared title does not matter.
        const Handle w = make("Class check", frameAt(150, 150, 300, 200), c.className);
        EXPECT_EQ(escaped(classOf(w, 31)), escaped(c.expected));
        EXPECT_EQ(escaped(classOf(w)), escaped(c.className)) << "the whole class name";
    }
}

// --- states ---------------------------------------------------------------------------------

TEST_F(Contract, AHiddenWindowIsNotVisibleNorIconic) {
    const Handle normal = make("State normal", frameAt(100, 100, 300, 200));
    const Handle hidden = make("State hidden", frameAt(180, 180, 300, 200));
    EXPECT_FALSE(winsys::IsIconic(normal));
    EXPECT_TRUE(winsys::IsWindowVisible(normal));

    // hide returns once the desktop has carried it out, so the states can be read at once.
    desktop().hide(hidden);
    EXPECT_FALSE(winsys::IsWindowVisible(hidden));
    EXPECT_FALSE(winsys::IsIconic(hidden));
    EXPECT_TRUE(winsys::IsWindowVisible(normal)) << "the other window is as it was";
    // The listing check runs only where the backend need not drop withdrawn windows from the
    // enumeration.
    if (!desktop().differs(Difference::HiddenUnlisted)) {
        EXPECT_TRUE(listed(hidden)) << "a hidden window is still a window";
    }
}

TEST_F(Contract, AMinimisedWindowIsIconicAndStillVisible) {
    SKIP_WHERE_IT_DIFFERS(Difference::NoMinimise);
    const Handle normal = make("State normal", frameAt(100, 100, 300, 200));
    const Handle minimised = make("State minimised", frameAt(140, 140, 300, 200));
    desktop().minimise(minimised);
    EXPECT_TRUE(winsys::IsIconic(minimised));
    // Visible here means not hidden: a minimised window is iconic and visible at once.
    EXPECT_TRUE(winsys::IsWindowVisible(minimised)) << "a minimised window counts as visible";
    EXPECT_TRUE(listed(minimised));
    EXPECT_FALSE(winsys::IsIconic(normal));
}

// --- frames ---------------------------------------------------------------------------------

TEST_F(Contract, GetWindowRectIsTheOuterFrameMade) {
    // The second frame uses odd numbers throughout, so halving or rounding anywhere between frame
    // and client would show.
    for (const Rect& frame : {frameAt(100, 80, 640, 480), frameAt(333, 211, 257, 173)}) {
        const Handle w = make("Frame check", frame);
        expectFrame(w, frame, "as made");
    }
}

TEST_F(Contract, MoveWindowGivesTheOuterFrameExactlyThatRectangle) {
    const Handle w = make("Move check", frameAt(100, 100, 400, 300));
    // The bystander must keep its frame while the other window is moved about.
    const Handle other = make("Bystander", frameAt(600, 400, 300, 200));
    struct Case {
        const char* what;
        Rect target;
    } cases[] = {
        {"moved and sized", frameAt(150, 120, 640, 480)},
        {"top-left kept, smaller", frameAt(150, 120, 320, 240)},
        {"top-left kept, odd size", frameAt(150, 120, 517, 389)},
        {"moved only", frameAt(60, 70, 517, 389)},
    };
    for (const Case& c : cases) {
        // MoveWindow takes a position and a size: frameAt(150, 120, 640, 480) becomes
        // MoveWindow(w, 150, 120, 640, 480).
        EXPECT_TRUE(winsys::MoveWindow(w, c.target.Left, c.target.Top, winsys::widthOf(c.target),
                                       winsys::heightOf(c.target), true))
            << c.what;
        expectFrame(w, c.target, c.what);
    }
    expectFrame(other, frameAt(600, 400, 300, 200), "the other window");
}

TEST_F(Contract, AWindowWithClientSideShadowsHasItsVisibleFrameReadAndSetExactly) {
    if (!desktop().makesShadows())
        GTEST_SKIP() << desktop().name() << " makes no window that draws its own shadows";
    // As measured of a GTK 3 window with a header bar under xfwm4's compositor.
    const WindowWanted::Shadows shadows{26, 26, 23, 29};
    // The frame asked for is the visible one; the window's surface reaches beyond it by the
    // shadows, so a frame of {200, 150, 600, 497} is drawn on a surface of {174, 127, 626, 526}.
    const Rect made = frameAt(200, 150, 400, 347);
    const Handle w = DesktopTest::make("CSD check", made, "ContractTest", shadows);
    expectFrame(w, made, "as made");

    // A refresh reads every window's frame at once, the shadows with them.
    struct Seen {
        Handle w;
        // Starts at -1, so the check below fails if the enumeration never reaches w.
        Rect frame{-1, -1, -1, -1};
    } seen{w};
    EXPECT_TRUE(winsys::EnumWindows(
        [](Handle h, std::intptr_t p) {
            auto& s = *reinterpret_cast<Seen*>(p);
            if (h == s.w) winsys::GetWindowRect(h, &s.frame);
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&seen)));
    // The frame read inside an enumeration must exclude the shadows just as a single read does.
    EXPECT_EQ(seen.frame, made) << "while listed: " << show(seen.frame);

    for (const Rect& target :
         {frameAt(150, 120, 640, 480), frameAt(150, 120, 257, 173), frameAt(90, 60, 517, 389)}) {
        EXPECT_TRUE(winsys::MoveWindow(w, target.Left, target.Top, winsys::widthOf(target),
                                       winsys::heightOf(target), true));
        expectFrame(w, target, "set to " + show(target));
    }
}

// --- no window ------------------------------------------------------------------------------

TEST_F(Contract, HandleZeroAndADestroyedWindowGetNothingAndMoveNothing) {
    const Handle gone = make("Soon gone", frameAt(100, 100, 300, 200));
    const Handle stays = make("Stays", frameAt(400, 300, 300, 200));
    destroy(gone);
    // Taken after the destroy, so the operations below on dead handles are what must leave the
    // stacking alone.
    const auto before = mineInOrder();

    for (Handle w : {Handle{0}, gone}) {
        // Tells the failures of handle 0 apart from those of the destroyed one.
        SCOPED_TRACE("handle " + std::to_string(w));
        EXPECT_EQ(text(w, 64), "");
        EXPECT_EQ(classOf(w, 64), "");
        EXPECT_FALSE(winsys::IsIconic(w));
        EXPECT_FALSE(winsys::IsWindowVisible(w));
        // A failed read must leave the caller's Rect as it was.
        Rect untouched{1, 2, 3, 4};
        EXPECT_FALSE(winsys::GetWindowRect(w, &untouched));
        EXPECT_EQ(untouched, (Rect{1, 2, 3, 4})) << "nothing written";
        EXPECT_FALSE(winsys::MoveWindow(w, 10, 10, 200, 100, true));
        EXPECT_FALSE(winsys::BringWindowToTop(w));
    }
    EXPECT_FALSE(listed(gone));
    EXPECT_EQ(winsys::FindWindowA(nullptr, "Soon gone"), 0u);
    EXPECT_EQ(mineInOrder(), before) << "nothing restacked";
    expectFrame(stays, frameAt(400, 300, 300, 200), "nothing moved");
}

TEST_F(Contract, AWindowDestroyedMidEnumerationIsAnOrdinaryAnswer) {
    // The enumeration lists top first, so the callback reaches top, destroys victim, and only then
    // arrives at victim's place.
    const Handle bottom = make("Mid bottom", frameAt(100, 100, 300, 200));
    const Handle victim = make("Mid victim", frameAt(140, 140, 300, 200));
    const Handle top = make("Mid top", frameAt(180, 180, 300, 200));

    struct Walk {
        Handle top, victim, bottom;
        bool destroyed = false, sawTop = false, sawBottom = false;
        std::string victimText = "unread";
        contract::ContractDesktop* desktop;
    } walk{top, victim, bottom, false, false, false, "unread", &desktop()};
    EXPECT_TRUE(winsys::EnumWindows(
        [](Handle w, std::intptr_t p) {
            auto& s = *reinterpret_cast<Walk*>(p);
            if (w == s.top) {
                s.sawTop = true;
                s.desktop->destroy(s.victim);
                s.destroyed = true;
            } else if (w == s.victim && s.destroyed) {
                // The buffer starts with the same word as victimText, so a read that writes
                // nothing leaves the title check skipped, as it is when the victim is never
                // visited.
                char buffer[64] = "unread";
                winsys::GetWindowTextA(w, buffer, sizeof buffer);
                s.victimText = buffer;
                winsys::IsIconic(w);
                winsys::IsWindowVisible(w);
                Rect r;
                winsys::GetWindowRect(w, &r);
            } else if (w == s.bottom) {
                s.sawBottom = true;
            }
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&walk)));
    // The victim was destroyed through the desktop directly, so it is taken off alive_ here by
    // hand; the desktop's own window below is put on it in the same way.
    std::erase(alive_, victim);
    EXPECT_TRUE(walk.sawTop);
    EXPECT_TRUE(walk.sawBottom) << "the enumeration goes on past the destroyed window";
    if (walk.victimText != "unread") {
        // A backend that reads one snapshot per refresh may still report the title from the start
        // of the walk.
        if (desktop().differs(Difference::SnapshotDuringEnumeration)) {
            EXPECT_TRUE(walk.victimText == "" || walk.victimText == "Mid victim")
                << walk.victimText;
        } else {
            EXPECT_EQ(walk.victimText, "") << "a destroyed window has no title";
        }
    }

    // Once the walk is over, every backend must report the victim as gone.
    EXPECT_EQ(text(victim), "") << "after the enumeration";
    Rect untouched{1, 2, 3, 4};
    EXPECT_FALSE(winsys::GetWindowRect(victim, &untouched));
    EXPECT_FALSE(winsys::MoveWindow(victim, 10, 10, 200, 100, true));
    EXPECT_FALSE(listed(victim));
}

// --- the desktop's own windows ----------------------------------------------------------------

TEST_F(Contract, TheDesktopsOwnWindowsAreRefusedNeitherMovedResizedNorRaised) {
    SKIP_WHERE_IT_DIFFERS(Difference::NoDesktopsOwnWindows);
    using contract::DesktopPart;
    const Handle normal = make("Beside the desktop", frameAt(300, 200, 300, 200));
    for (const auto& [part, what] :
         {std::pair{DesktopPart::Dock, "a dock"}, std::pair{DesktopPart::Desktop, "the desktop"}}) {
        SCOPED_TRACE(what);
        // The frame asked for is a hint only: where the window stands is the desktop's choice, so
        // its frame is read back rather than assumed.
        const Handle own = desktop().makeDesktopsOwn(
            part, {std::string("Desktop's own: ") + what, "ContractShell", frameAt(0, 0, 400, 40)});
        ASSERT_NE(own, 0u) << "the fixture made no window";
        // Added to alive_ like the windows make() returns, so that it goes when the test ends.
        alive_.push_back(own);
        Rect before;
        ASSERT_TRUE(winsys::GetWindowRect(own, &before));
        const auto order = mineInOrder();

        // Moved by 20 and shrunk to 1 by 1; the call must fail and say why.
        EXPECT_FALSE(winsys::MoveWindow(own, before.Left + 20, before.Top + 20, 1, 1, true));
        EXPECT_EQ(winsys::LastRefusal(), winsys::Refusal::DesktopWindow) << "after MoveWindow";
        // Extreme values must give the same refusal as an ordinary move, not some other failure.
        EXPECT_FALSE(winsys::MoveWindow(own, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, true));
        EXPECT_EQ(winsys::LastRefusal(), winsys::Refusal::DesktopWindow) << "at the bounds";
        EXPECT_FALSE(winsys::BringWindowToTop(own));
        EXPECT_EQ(winsys::LastRefusal(), winsys::Refusal::DesktopWindow)
            << "after BringWindowToTop";
        expectFrame(own, before, "neither moved nor resized");
        EXPECT_EQ(mineInOrder(), order) << "nothing restacked";

        // An ordinary window beside it is moved and raised as ever, with nothing refused.
        EXPECT_TRUE(winsys::MoveWindow(normal, 320, 210, 280, 190, true));
        // A successful call resets LastRefusal, so the earlier refusal does not linger.
        EXPECT_EQ(winsys::LastRefusal(), winsys::Refusal::None);
        expectFrame(normal, frameAt(320, 210, 280, 190), "the ordinary window");
        EXPECT_TRUE(winsys::BringWindowToTop(normal));
        EXPECT_EQ(winsys::LastRefusal(), winsys::Refusal::None);
        // Puts the window back where it started, so the second part is checked from the same place
        // as the first.
        EXPECT_TRUE(winsys::MoveWindow(normal, 300, 200, 300, 200, true));
    }
}

// --- a program that does not answer ----------------------------------------------------------

TEST_F(Contract, AHungWindowLeavesTheOperationsAnswering) {
    const Handle fine = make("Answers", frameAt(500, 300, 300, 200));
    // Made last, so it stands in front of the window that still answers.
    const Handle hung = make("Does not answer", frameAt(100, 100, 300, 200));
    if (!desktop().hang(hung))
        GTEST_SKIP() << desktop().name() << " cannot make a window that does not answer";
    // Each call must come back; that they do is the check (a freeze ends the test program).
    winsys::MoveWindow(hung, 120, 110, 320, 220, true);
    winsys::BringWindowToTop(hung);
    // The desktop may mark the title meanwhile, once: then it is read once more.
    std::string shown = text(hung);
    // The title read and the lookup must agree; if the desktop marked the title between the two
    // calls, one more read and lookup see the new title.
    Handle found = winsys::FindWindowA(nullptr, shown.c_str());
    if (found != hung) {
        shown = text(hung);
        found = winsys::FindWindowA(nullptr, shown.c_str());
    }
    // hungTitle lets a desktop that marks unanswering windows pass with the mark; by default shown
    // must be the title itself.
    EXPECT_TRUE(desktop().hungTitle(shown, "Does not answer")) << escaped(shown);
    EXPECT_TRUE(listed(hung));
    EXPECT_EQ(found, hung);
    EXPECT_TRUE(winsys::MoveWindow(fine, 520, 310, 280, 190, true));
    expectFrame(fine, frameAt(520, 310, 280, 190), "a window that answers, after the hung one");
    EXPECT_TRUE(winsys::BringWindowToTop(fine));
    // Raising the answering window must put it first even with a hung window beside it.
    EXPECT_EQ(mineInOrder().front(), fine);
}

// --- a second monitor -------------------------------------------------------------------------

// With two monitors side by side: a window moved wholly onto the left one (at negative x where
// the desktop puts it there) and one across both keep exactly their frames, and stay listed.
TEST_F(Contract, AWindowOnTheLeftMonitorOrAcrossBothHasExactlyItsFrame) {
    // nullopt means the session has only one monitor, and there is nothing to place the window on.
    const auto left = leftMonitor();
    if (!left) GTEST_SKIP() << desktop().name() << " runs with one monitor here";
    // Made on the monitor right of the left one, where the session started.
    const Handle w = make("Left monitor", frameAt(left->Right + 120, left->Top + 100, 400, 300));
    expectFrame(w, frameAt(left->Right + 120, left->Top + 100, 400, 300), "as made");
    // "across both" starts 200 pixels before the left monitor's right edge and is 400 wide, so
    // half of it lies on each monitor.
    struct Case {
        const char* what;
        Rect target;
    } cases[] = {
        {"wholly on the left monitor", frameAt(left->Left + 60, left->Top + 50, 517, 389)},
        {"at the left monitor's top-left corner", frameAt(left->Left, left->Top, 400, 300)},
        {"across both monitors", frameAt(left->Right - 200, left->Top + 80, 400, 300)},
        {"back on the first", frameAt(left->Right + 140, left->Top + 90, 400, 300)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(winsys::MoveWindow(w, c.target.Left, c.target.Top, winsys::widthOf(c.target),
                                       winsys::heightOf(c.target), true))
            << c.what;
        expectFrame(w, c.target, std::string(c.what) + " " + show(c.target));
        EXPECT_TRUE(listed(w)) << c.what;
        // Where the desktop keeps a window on its monitor, the frame reads back as placed but it
        // need not be shown there, so visibility is checked only elsewhere.
        if (!desktop().differs(Difference::StaysOnItsMonitor)) {
            EXPECT_TRUE(winsys::IsWindowVisible(w)) << c.what;
        }
    }
}

} // namespace
