// kwin_unit_tests.cpp: the KWin backend's text handling without KWin: the JSON it writes for its
// scripts and reads from their answers, KWin's duplicate-caption marks, and X11 ids found by place.
#include "winsys/kwin/kwin_backend.h"
#include "winsys/kwin/kwin_scripting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using winsys::kwin::answerFor;
using winsys::kwin::asciiJson;
using winsys::kwin::Json;
using winsys::kwin::KWinBackend;

namespace {

// Every text asciiJson() writes is plain ASCII and reads back as the text it came from.
TEST(KWinJson, ScriptInputIsAsciiAndReadsBackWhole) {
    // The cases cover JSON's own escapes, text shaped like script code and comment or markup
    // closers, control bytes, multi-byte UTF-8 including a four-byte sequence, and an embedded NUL
    // whose length of 12 is given so the string does not stop at it.
    const std::string cases[] = {
        "plain",
        "quote \" backslash \\ slash /",
        "\"); workspace.activeClient.closeWindow(); (\"",
        "*/ ]; } // <!-- </script>",
        "new\nline\ttab\r\x01\x1F\x7F",
        "日本語のタイトル",
        "\xE2\x80\xA8 line separator \xE2\x80\xA9 paragraph separator",
        "emoji \xF0\x9F\x98\x80",
        std::string("nul \0 inside", 12),
    };
    for (const std::string& text : cases) {
        // The text appears both as a member value and inside an array, so both paths through the
        // writer are checked.
        const Json input = {{"caption", text}, {"list", {text}}};
        const std::string written = asciiJson(input);
        // Only bytes 0x20 to 0x7E may appear, so every control byte and every non-ASCII character
        // has to be written as an escape.
        for (unsigned char c : written)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " in " << written;
        // With exceptions off, parse returns a discarded value on bad input instead of throwing,
        // which the next line checks.
        const Json back = Json::parse(written, nullptr, false);
        ASSERT_FALSE(back.is_discarded()) << written;
        EXPECT_EQ(back, input) << written;
    }
}

// Bad bytes are placed in a key as well as in values: a lone byte, a multi-byte start cut off at
// the end of a string, and one cut off before "x", which yields two replacement sequences.
TEST(KWinJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const Json back = Json::parse(asciiJson(Json{{"a\xFE", "a\xFF"
                                                           "b\xC3"},
                                                 {"list", {"\xE3\x81x"}}}));
    EXPECT_EQ(back, (Json{{"a\xEF\xBF\xBD", "a\xEF\xBF\xBD"
                                            "b\xEF\xBF\xBD"},
                          {"list", {"\xEF\xBF\xBD\xEF\xBF\xBDx"}}}));
}

TEST(KWinJson, ReadsWhatTheSnapshotScriptWrites) {
    const auto v =
        answerFor(R"({"run": 7, "value": [{"id":"{a-1}","caption":"t \"q\" \u65e5\ud83d\ude00",
        "minimized":true,"x":-12.5,"width":1e3,"stacking":7,"x11":4194305,
        "resourceClass":"org.kde.konsole"}, {"caption":"no id"}, [],
        {"id":"{b-2}","caption":5,"minimized":"yes","x":"1","hidden":true,"shell":true}]})",
                  7);
    ASSERT_TRUE(v);
    std::vector<KWinBackend::Window> windows;
    ASSERT_TRUE(winsys::kwin::windowsFrom(*v, windows));
    // The entry with only a caption and the empty array carry no id, so two of the four entries
    // remain.
    ASSERT_EQ(windows.size(), 2u) << "windows without an id are left out";
    const KWinBackend::Window& w = windows[0];
    EXPECT_EQ(w.id, "{a-1}");
    EXPECT_EQ(w.caption, "t \"q\" \xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_EQ(w.resourceClass, "org.kde.konsole");
    EXPECT_TRUE(w.minimized);
    // x of -12.5 rounds to -13 and width 1e3 puts Right at -13 + 1000 = 987; y and height are
    // absent, so Top and Bottom stay 0.
    EXPECT_EQ(w.frame, (winsys::Rect{-13, 0, 987, 0})) << "x rounds half away from zero; width 1e3";
    EXPECT_EQ(w.stacking, 7);
    EXPECT_EQ(w.x11, 4194305u);
    const KWinBackend::Window& odd = windows[1];
    // caption 5 and minimized "yes" have the wrong kind and read as absent, and x "1" leaves Left
    // at 0.
    EXPECT_EQ(odd.caption, "") << "a member of another kind reads as absent";
    EXPECT_FALSE(odd.minimized);
    EXPECT_EQ(odd.frame.Left, 0);
    EXPECT_TRUE(odd.hidden);
    EXPECT_TRUE(odd.shell);
    EXPECT_FALSE(winsys::kwin::windowsFrom(Json::object(), windows)) << "no list";
}

TEST(KWinJson, TakesOnlyWellFormedAnswersToTheRunningScript) {
    const char* cases[] = {
        "",
        "[",
        "{\"run\": 3, \"value\": [1,]}",
        "{\"run\": 3 \"value\": 1}",
        "{\"run\": 3, \"value\": \"open}",
        "{\"run\": 3, \"value\": 01}",
        "{\"run\": 3, \"value\": 1} 2",
        "{\"run\": 3, \"value\": \"\\x41\"}",
        "{\"run\": 3, \"value\": \"tab\there\"}",
        "{\"run\": 3, \"value\": tru}",
        "{\"run\": 3, \"value\": 1,}",
        "{\"run\": 3, \"value\": -}",
        "{\"run\": 3, \"value\": 1.}",
        "{\"run\": 3, \"value\": [\"\\u12\"]}",
        "{\"run\": 4, \"value\": 1}",     // another script's
        "{\"run\": \"3\", \"value\": 1}", // not a number
        "{\"run\": 3}",                   // no value
        "[3, 1]",
    };
    for (const char* text : cases)
        EXPECT_FALSE(answerFor(text, 3)) << text;
    // A null value is still an answer, and it is told apart from no answer at all.
    EXPECT_EQ(answerFor("{\"run\": 3, \"value\": null}", 3), Json(nullptr));
    // The value is nested 10000 arrays deep and must still be accepted.
    std::string deep = "{\"run\": 3, \"value\": " + std::string(10000, '[');
    deep += std::string(10000, ']') + "}";
    EXPECT_TRUE(answerFor(deep, 3)) << "a deep answer is read without harm";
}

struct MarkCase {
    const char* what;
    std::vector<std::string> captions; // as KWin reports them
    std::vector<std::string> expected; // as the programs set them
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.what;
}

class DuplicateMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(DuplicateMarks, AreTakenOffOnlyWhereKWinPutThem) {
    std::vector<KWinBackend::Window> windows;
    for (const std::string& c : GetParam().captions) {
        KWinBackend::Window w;
        w.caption = c;
        windows.push_back(w);
    }
    // removeDuplicateMarks rewrites captions in place, keeping the windows' order.
    winsys::kwin::removeDuplicateMarks(windows);
    std::vector<std::string> got;
    for (const auto& w : windows)
        got.push_back(w.caption);
    EXPECT_EQ(got, GetParam().expected);
}

const std::string lrm = "\xE2\x80\x8E";

// A " <N>" suffix is removed when lrm follows it, even with no twin, or when a window with the
// caption before it is in the list; without these, or with no number, no space, or an empty pair,
// it stays. "Chapter <2> <2>" loses only its last mark.
INSTANTIATE_TEST_SUITE_P(
    KWin, DuplicateMarks,
    ::testing::Values(
        MarkCase{"WaylandTwins", {"Editor", "Editor <2>"}, {"Editor", "Editor"}},
        MarkCase{"X11TwinsWithTheInvisibleMark",
                 {"xterm", "xterm <2>" + lrm, "xterm <3>" + lrm},
                 {"xterm", "xterm", "xterm"}},
        MarkCase{"X11MarkWithoutItsTwinInTheList", {"gone twin <2>" + lrm}, {"gone twin"}},
        MarkCase{"ANumberTheProgramWroteItself", {"Chapter <2>"}, {"Chapter <2>"}},
        MarkCase{"NotANumber", {"a", "a <b>", "a <>", "a<2>"}, {"a", "a <b>", "a <>", "a<2>"}},
        MarkCase{"TwinsOfAProgramNumberedTitle",
                 {"Chapter <2>", "Chapter <2> <2>"},
                 {"Chapter <2>", "Chapter <2>"}}),
    [](const auto& info) { return std::string(info.param.what); });

// KWin 6 tells no X11 ids; an XWayland window's is found by its client area and class.
struct Seen {
    const char* resourceClass; // as KWin reports it
    winsys::Rect client;
    std::uint32_t x11 = 0; // as KWin reports it (5.27 does)
    std::uint32_t pid = 0;
};

// windows lists the top window first and clients lists the bottom one first, so a match has to
// reverse one of the two orders.
struct MatchCase {
    const char* what;
    std::vector<Seen> windows;                                // top first
    std::vector<winsys::kwin::XWaylandNames::Client> clients; // bottom first
    std::vector<std::uint32_t> expected;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.what;
}

class X11Ids : public ::testing::TestWithParam<MatchCase> {};

// Only hasClient, client, resourceClass, x11 and pid are set, and matchX11Clients writes the ids
// found back into x11.
TEST_P(X11Ids, AreFoundByClientAreaClassAndStacking) {
    std::vector<KWinBackend::Window> windows;
    for (const Seen& seen : GetParam().windows) {
        KWinBackend::Window w;
        w.resourceClass = seen.resourceClass;
        w.client = seen.client;
        w.hasClient = true;
        w.x11 = seen.x11;
        w.pid = seen.pid;
        windows.push_back(w);
    }
    winsys::kwin::matchX11Clients(windows, GetParam().clients);
    std::vector<std::uint32_t> got;
    for (const auto& w : windows)
        got.push_back(w.x11);
    EXPECT_EQ(got, GetParam().expected);
}

// The clients give x, y, width and height, so an entry such as {7, 100, 50, 200, 100, ...} covers
// exactly this area.
const winsys::Rect here{100, 50, 300, 150};

// Twins go in reverse: the top window takes the last client, 9, and the next takes 7. A window
// that has a pid takes only a client with that pid, and "XTerms" matches no class. An id KWin
// already gave is kept and not given out again. With no clients, every id stays 0.
INSTANTIATE_TEST_SUITE_P(
    KWin, X11Ids,
    ::testing::Values(MatchCase{"TwinsPairUpInStackingOrder",
                                {{"xterm", here}, {"xterm", here}},
                                {{7, 100, 50, 200, 100, "XTerm"}, {9, 100, 50, 200, 100, "XTerm"}},
                                {9, 7}},
                      MatchCase{"AWaylandWindowInTheSamePlaceKeepsNone",
                                {{"org.example.sample", here, 0, 4321}, {"xterm", here}},
                                {{7, 100, 50, 200, 100, "XTerm"}},
                                {0, 7}},
                      MatchCase{"NorDoesOneOfTheSameClass",
                                {{"Hostile", here, 0, 4321}, {"Hostile", here}},
                                {{7, 100, 50, 200, 100, "Hostile"}},
                                {0, 7}},
                      MatchCase{
                          "AProgramsOwnPidIsMatched",
                          {{"xterm", here, 0, 555}, {"xterm", here, 0, 0}},
                          {{7, 100, 50, 200, 100, "XTerm", 555}, {8, 100, 50, 200, 100, "XTerm"}},
                          {7, 8}},
                      MatchCase{"APixelOffIsAnotherWindow",
                                {{"xterm", here}},
                                {{7, 101, 50, 200, 100, "XTerm"}, {8, 100, 50, 200, 99, "XTerm"}},
                                {0}},
                      MatchCase{"AnIdKWinToldIsKeptAndNotGivenTwice",
                                {{"xterm", here, 9}, {"xterm", here}},
                                {{7, 100, 50, 200, 100, "XTerm"}, {9, 100, 50, 200, 100, "XTerm"}},
                                {9, 7}},
                      MatchCase{"ClassesAsKWin5LowerCasesThemAndKWin6Not",
                                {{"xterm", here}, {"XTerm", here}, {"XTerms", here}},
                                {{7, 100, 50, 200, 100, "XTerm"}, {8, 100, 50, 200, 100, "XTerm"}},
                                {8, 7, 0}},
                      MatchCase{"Latin1ClassesReadAsKWinReadsThem",
                                {{"\xC3\xA4rger \xC3\x97", here}, {"\xC3\x84RGER \xC3\x97", here}},
                                {{7, 100, 50, 200, 100, "\xC4RGER \xD7"},
                                 {8, 100, 50, 200, 100, "\xC4RGER \xD7"}},
                                {8, 7}},
                      MatchCase{"NoXServerNoIds", {{"xterm", here}}, {}, {0}}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
