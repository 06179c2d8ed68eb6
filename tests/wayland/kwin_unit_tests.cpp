// kwin_unit_tests.cpp: the KWin backend's text handling without KWin: the JSON it reads and writes,
// KWin's duplicate-caption marks, and the class its own window answers with.
#include "winsys/kwin/json.h"
#include "winsys/kwin/kwin_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json = winsys::kwin::json;
using winsys::kwin::KWinBackend;

namespace {

// Every literal quote() writes is plain ASCII and reads back as the text it came from.
TEST(KWinJson, QuotedTextIsAsciiAndReadsBackWhole) {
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
        const std::string literal = json::quote(text);
        for (unsigned char c : literal)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " in " << literal;
        const auto back = json::parse(literal);
        ASSERT_TRUE(back) << literal;
        EXPECT_EQ(back->kind, json::Value::Kind::String);
        EXPECT_EQ(back->text, text) << literal;
    }
}

TEST(KWinJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    const auto back = json::parse(json::quote("a\xFF"
                                              "b\xC3"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, "a\xEF\xBF\xBD"
                          "b\xEF\xBF\xBD");
}

TEST(KWinJson, ReadsWhatTheSnapshotScriptWrites) {
    const auto v = json::parse(R"([{"id":"{a-1}","caption":"t \"q\" \u65e5\ud83d\ude00",
        "minimized":true,"x":-12.5,"width":1e3,"stacking":7}, []])");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->items.size(), 2u);
    const json::Value& w = v->items[0];
    EXPECT_EQ(w.string("id"), "{a-1}");
    EXPECT_EQ(w.string("caption"), "t \"q\" \xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_TRUE(w.flag("minimized"));
    EXPECT_EQ(w.num("x"), -12.5);
    EXPECT_EQ(w.num("width"), 1000);
    EXPECT_EQ(w.string("missing", "none"), "none");
    EXPECT_EQ(w.num("caption", -1), -1) << "a member of another kind is no number";
}

TEST(KWinJson, RefusesMalformedText) {
    const char* cases[] = {
        "",           "[",     "[1,]",      "{\"a\" 1}",     "\"open",
        "01x",        "[1] 2", "\"\\x41\"", "\"tab\there\"", "tru",
        "{\"a\":1,}", "-",     "1.",        "[\"\\u12\"]",
    };
    for (const char* text : cases)
        EXPECT_FALSE(json::parse(text)) << text;
    std::string deep(100, '[');
    deep += std::string(100, ']');
    EXPECT_FALSE(json::parse(deep)) << "nesting beyond any snapshot";
}

TEST(KWinJson, LoneSurrogatesReadAsReplacementCharacters) {
    const auto v = json::parse(R"("a\ud800b\udc00")");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text, "a\xEF\xBF\xBD"
                       "b\xEF\xBF\xBD");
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
