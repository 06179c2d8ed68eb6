// SPDX-License-Identifier: MIT
// kwin_unit_tests.cpp: the KWin backend's text handling without KWin: the JSON it writes for its
// scripts and reads from their answers, and KWin's duplicate-caption marks.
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
        const Json input = {{"caption", text}, {"list", {text}}};
        const std::string written = asciiJson(input);
        for (unsigned char c : written)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " in " << written;
        const Json back = Json::parse(written, nullptr, false);
        ASSERT_FALSE(back.is_discarded()) << written;
        EXPECT_EQ(back, input) << written;
    }
}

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
        "resourceClass":"org.kde.konsole","idKnown":false,"pid":4242}, {"caption":"no id"}, [],
        {"id":"{b-2}","caption":5,"minimized":"yes","x":"1","hidden":true,"shell":true}]})",
                  7);
    ASSERT_TRUE(v);
    std::vector<KWinBackend::Window> windows;
    ASSERT_TRUE(winsys::kwin::windowsFrom(*v, windows));
    ASSERT_EQ(windows.size(), 2u) << "windows without an id are left out";
    const KWinBackend::Window& w = windows[0];
    EXPECT_EQ(w.id, "{a-1}");
    EXPECT_EQ(w.caption, "t \"q\" \xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_EQ(w.resourceClass, "org.kde.konsole");
    EXPECT_TRUE(w.minimized);
    EXPECT_EQ(w.frame, (winsys::Rect{-13, 0, 987, 0})) << "x rounds half away from zero; width 1e3";
    EXPECT_EQ(w.stacking, 7);
    EXPECT_EQ(w.x11, 4194305u);
    EXPECT_FALSE(w.idKnown) << "a KWin that tells no X11 window ids";
    EXPECT_EQ(w.pid, 4242);
    const KWinBackend::Window& odd = windows[1];
    EXPECT_EQ(odd.caption, "") << "a member of another kind reads as absent";
    EXPECT_FALSE(odd.minimized);
    EXPECT_EQ(odd.frame.Left, 0);
    EXPECT_TRUE(odd.hidden);
    EXPECT_TRUE(odd.shell);
    EXPECT_TRUE(odd.idKnown) << "without the member, KWin told the id";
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
    EXPECT_EQ(answerFor("{\"run\": 3, \"value\": null}", 3), Json(nullptr));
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
    winsys::kwin::removeDuplicateMarks(windows);
    std::vector<std::string> got;
    for (const auto& w : windows)
        got.push_back(w.caption);
    EXPECT_EQ(got, GetParam().expected);
}

const std::string lrm = "\xE2\x80\x8E";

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

} // namespace
