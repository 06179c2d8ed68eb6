// SPDX-License-Identifier: MIT
// kwin_unit_tests.cpp: the KWin backend's text handling without KWin: the JSON it writes for its
// scripts and reads from their answers, KWin's duplicate-caption marks, the pairing of KWin 6's
// windows with X11 clients, and the place its script files go.
#include "winsys/kwin/kwin_backend.h"
#include "winsys/kwin/kwin_scripting.h"
#include "winsys/kwin/script_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using winsys::kwin::answerFor;
using winsys::kwin::asciiJson;
using winsys::kwin::Json;
using winsys::kwin::KWinBackend;

namespace {

// Every text asciiJson() writes is plain ASCII and reads back as the text it came from.
TEST(KWinJson, ScriptInputIsAsciiAndReadsBackWhole) {
    // The cases cover JSON's own special characters, text shaped like script and markup, control
    // bytes up to 0x7F, multibyte UTF-8 and a NUL. The NUL case gives its length, 12, since a bare
    // literal would stop at the NUL.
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
        // The text appears both as an object value and as an array element, so both paths through
        // asciiJson are exercised.
        const Json input = {{"caption", text}, {"list", {text}}};
        const std::string written = asciiJson(input);
        // Any byte outside 0x20 to 0x7E means asciiJson let a raw control byte, DEL or non-ASCII
        // byte through.
        for (unsigned char c : written)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " in " << written;
        // Parsing without exceptions yields a discarded value on malformed input, which is checked
        // before the comparison.
        const Json back = Json::parse(written, nullptr, false);
        ASSERT_FALSE(back.is_discarded()) << written;
        // Equality with input shows that every escape reads back to the same bytes.
        EXPECT_EQ(back, input) << written;
    }
}

TEST(KWinJson, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // The literal is split after \xFF because "\xFFb" would be read as a single hex escape that
    // swallows the b.
    const Json back = Json::parse(asciiJson(Json{{"a\xFE", "a\xFF"
                                                           "b\xC3"},
                                                 {"list", {"\xE3\x81x"}}}));
    // Invalid bytes in keys as well as in values become replacement characters. The cut-off pair
    // in the list gives one per byte, two in all, before the x.
    EXPECT_EQ(back, (Json{{"a\xEF\xBF\xBD", "a\xEF\xBF\xBD"
                                            "b\xEF\xBF\xBD"},
                          {"list", {"\xEF\xBF\xBD\xEF\xBF\xBDx"}}}));
}

TEST(KWinJson, ReadsWhatTheSnapshotScriptWrites) {
    // answerFor checks the token against "t7" and yields the value. windowsFrom keeps only entries
    // with an id, so "no id" and [] are dropped.
    const auto v =
        answerFor(R"({"token": "t7", "value": [{"id":"{a-1}","caption":"t \"q\" \u65e5\ud83d\ude00",
        "minimized":true,"x":-12.5,"width":1e3,"stacking":7,"x11":4194305,
        "resourceClass":"org.kde.konsole","idKnown":false,"pid":4242,"active":true},
        {"caption":"no id"}, [],
        {"id":"{b-2}","caption":5,"minimized":"yes","x":"1","hidden":true,"shell":true}]})",
                  "t7");
    ASSERT_TRUE(v);
    std::vector<KWinBackend::Window> windows;
    ASSERT_TRUE(winsys::kwin::windowsFrom(*v, windows));
    ASSERT_EQ(windows.size(), 2u) << "windows without an id are left out";
    const KWinBackend::Window& w = windows[0];
    EXPECT_EQ(w.id, "{a-1}");
    EXPECT_EQ(w.title, "t \"q\" \xE6\x97\xA5\xF0\x9F\x98\x80");
    EXPECT_EQ(w.className, "org.kde.konsole");
    EXPECT_TRUE(w.minimised);
    // x -12.5 rounds to -13, so right is -13 plus 1000, which is 987. The absent y and height read
    // as 0.
    EXPECT_EQ(w.frame, (winsys::Rect{-13, 0, 987, 0})) << "x rounds half away from zero; width 1e3";
    EXPECT_EQ(w.stacking, 7);
    EXPECT_EQ(w.x11, 4194305u);
    EXPECT_FALSE(w.idKnown) << "a KWin that tells no X11 window ids";
    EXPECT_EQ(w.pid, 4242u);
    EXPECT_TRUE(w.active);
    // The second entry has caption 5, minimized "yes" and x "1", all of the wrong kind.
    const KWinBackend::Window& odd = windows[1];
    EXPECT_EQ(odd.title, "") << "a member of another kind reads as absent";
    EXPECT_FALSE(odd.minimised);
    EXPECT_EQ(odd.frame.Left, 0);
    EXPECT_TRUE(odd.hidden);
    EXPECT_TRUE(odd.shell);
    EXPECT_TRUE(odd.idKnown) << "without the member, KWin told the id";
    EXPECT_EQ(odd.pid, 0u) << "no process told";
    EXPECT_FALSE(odd.active);
    EXPECT_FALSE(winsys::kwin::windowsFrom(Json::object(), windows)) << "no list";
}

TEST(KWinJson, NumbersBeyondTheirRangeSaturateOrReadAsAbsent) {
    const auto v = answerFor(R"({"token": "t1", "value": [{"id":"a","x":2147483000,"width":1e300,
        "y":-1e300,"height":-1e300,"pid":1e300,"x11":4294967296,"stacking":1e308},
        {"id":"b","pid":-9223372036854775808,"x11":-1,"x":1.5e10},
        {"id":"c","pid":2147483648,"active":1}, {"id":"d","pid":-1,"active":"true"},
        {"id":"e","pid":2147483647}]})",
                             "t1");
    ASSERT_TRUE(v);
    std::vector<KWinBackend::Window> windows;
    ASSERT_TRUE(winsys::kwin::windowsFrom(*v, windows));
    ASSERT_EQ(windows.size(), 5u);
    // In window a, x 2147483000 with width 1e300 saturates right at INT32_MAX, and y -1e300 and
    // height -1e300 give INT32_MIN for top and bottom. In window b, x 1.5e10 saturates left at
    // INT32_MAX.
    EXPECT_EQ(windows[0].frame, (winsys::Rect{2147483000, INT32_MIN, INT32_MAX, INT32_MIN}));
    EXPECT_EQ(windows[0].pid, 0u) << "a pid that is no whole number is none";
    EXPECT_EQ(windows[0].x11, 0u) << "no X11 window id is that large";
    EXPECT_EQ(windows[1].pid, 0u) << "nor is a negative one";
    EXPECT_EQ(windows[2].pid, 0u) << "beyond what a pid_t holds";
    EXPECT_EQ(windows[3].pid, 0u) << "-1, as a window system says \"unknown\"";
    // INT32_MAX is still a valid pid.
    EXPECT_EQ(windows[4].pid, 2147483647u);
    for (const auto& w : windows)
        EXPECT_FALSE(w.active) << w.id << ": only true is true";
    EXPECT_EQ(windows[1].x11, 0u);
    EXPECT_EQ(windows[1].frame.Left, INT32_MAX);
}

// KWin 6 tells no X11 window id: a window pairs with the X11 client of its frame and process.
struct PairCase {
    const char* what;
    std::vector<std::uint32_t> pids; // KWin's windows (all in one place), top first
    std::vector<winsys::xwayland::XWaylandNames::Client> clients;
    std::vector<std::uint32_t> expected; // each window's X11 id
};

TEST(KWinPairing, AWindowTakesOnlyTheClientOfItsOwnProcessAndEachClientPairsOnce) {
    // Every window is given this frame. Clients at it can pair; the client at another rect cannot.
    const winsys::Rect at{10, 20, 310, 220};
    const PairCase cases[] = {
        {"one each", {100}, {{0x400001, 100, at}}, {0x400001}},
        {"a window of no process beside two X clients",
         {0, 100},
         {{0x400001, 100, at}, {0x400002, 0, at}},
         {0, 0x400001}},
        {"a client of no process would pair with either window",
         {100, 200},
         {{0x400002, 0, at}},
         {0, 0}},
        {"twins pair by stacking order",
         {100, 100},
         {{0x400001, 100, at}, {0x400002, 100, at}},
         {0x400002, 0x400001}},
        {"a Wayland window of the same program in the same place",
         {100, 100},
         {{0x400001, 100, at}},
         {0, 0}},
        {"elsewhere", {100}, {{0x400001, 100, {0, 0, 300, 200}}}, {0}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<KWinBackend::Window> windows;
        // Windows are built in list order with stacking falling from the top, so index 0 stacks
        // highest: for two windows, 2 and then 1.
        for (std::size_t i = 0; i < c.pids.size(); ++i) {
            KWinBackend::Window w;
            w.id = std::to_string(i);
            w.idKnown = false;
            w.pid = c.pids[i];
            w.frame = at;
            w.stacking = static_cast<double>(c.pids.size() - i);
            windows.push_back(w);
        }
        // pairX11Windows writes each paired client's id into x11 and leaves 0 where none is taken.
        // A window of pid 0 takes nothing, and neither does a client of pid 0. Two windows of one
        // pid at one frame take the two clients, with the top window getting 0x400002. A single
        // client facing two windows of its process pairs with neither.
        winsys::kwin::pairX11Windows(windows, c.clients);
        std::vector<std::uint32_t> got;
        for (const auto& w : windows)
            got.push_back(w.x11);
        EXPECT_EQ(got, c.expected);
    }
}

// A directory of this test's own, removed with everything in it.
struct ScratchDir {
    // The pid in the name keeps concurrent test processes apart.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kwin-runtime-" + std::to_string(::getpid()));
    ScratchDir() { std::filesystem::create_directory(path); }
    // remove_all also deletes the symlink and files that the tests create inside.
    ~ScratchDir() { std::filesystem::remove_all(path); }
};

TEST(KWinScriptFiles, OnlyAPrivateDirectoryOfTheUsersOwnIsTaken) {
    ScratchDir scratch;
    const std::string dir = (scratch.path / "dir").string();
    // A new directory of mode 0700 owned by the test's user is the baseline that is accepted.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    std::string why;
    EXPECT_TRUE(winsys::kwin::privateDirectory(dir, &why)) << why;

    // Read access for group and others is enough to refuse it. The mode is put back so each later
    // check meets only its own cause.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_FALSE(winsys::kwin::privateDirectory(dir, &why));
    EXPECT_NE(why.find("must be mode 0700"), std::string::npos) << why;
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);

    const std::string link = (scratch.path / "link").string();
    // A symlink to an accepted directory is refused in its own right, which shows the link is not
    // followed.
    ASSERT_EQ(::symlink(dir.c_str(), link.c_str()), 0);
    EXPECT_FALSE(winsys::kwin::privateDirectory(link, &why));
    EXPECT_NE(why.find("is no directory"), std::string::npos) << why;
    // Relative paths and paths that do not exist are refused as well.
    EXPECT_FALSE(winsys::kwin::privateDirectory("relative/dir", &why));
    EXPECT_FALSE(winsys::kwin::privateDirectory((scratch.path / "none").string(), &why));

    // Giving the directory to another user needs root.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(winsys::kwin::privateDirectory(dir, &why));
        EXPECT_NE(why.find("belongs to another user (uid 65534)"), std::string::npos) << why;
    }
}

TEST(KWinScriptFiles, EachFileIsNewPrivateAndNamedUnforeseeably) {
    ScratchDir scratch;
    std::string first, second, name1, name2;
    // Two calls in the same directory must give two descriptors and two distinct names.
    const int a = winsys::kwin::createScriptFile(scratch.path.string(), first, name1);
    const int b = winsys::kwin::createScriptFile(scratch.path.string(), second, name2);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ::close(a);
    ::close(b);
    // The full path is the directory, then the name, then ".js".
    EXPECT_EQ(first, scratch.path.string() + "/" + name1 + ".js");
    // The name starts with the fixed prefix followed by this process's pid.
    EXPECT_EQ(name1.rfind("tolvarinsketta-" + std::to_string(::getpid()) + "-", 0), 0u) << name1;
    // Beyond the process and the count, a random part nobody can lay a file in wait for.
    EXPECT_GE(name1.size(), std::string("tolvarinsketta--1-").size() + 32) << name1;
    // The last 32 characters are the random part, and the two files must differ there.
    EXPECT_NE(name1.substr(name1.size() - 32), name2.substr(name2.size() - 32));
    struct stat st {};
    // lstat reads the entry itself rather than a link's target. The mode must be read and write
    // for the owner only.
    ASSERT_EQ(::lstat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KWinJson, TakesOnlyWellFormedAnswersToTheRunningScript) {
    // 32 lowercase hex characters, the shape randomHex gives. Each '@' in the cases below is
    // replaced by it.
    const std::string token = "4f1c0d9e8b7a6f5e4d3c2b1a09f8e7d6";
    // Every case must be refused. They include broken syntax, leading zeros, trailing text,
    // escapes JSON lacks, a raw tab in a string, and a token differing by one character or only in
    // case. Others have a token that is empty or not a string, no value, or an array where an
    // object belongs.
    const char* cases[] = {
        "",
        "[",
        "{\"token\": \"@\", \"value\": [1,]}",
        "{\"token\": \"@\" \"value\": 1}",
        "{\"token\": \"@\", \"value\": \"open}",
        "{\"token\": \"@\", \"value\": 01}",
        "{\"token\": \"@\", \"value\": 1} 2",
        "{\"token\": \"@\", \"value\": \"\\x41\"}",
        "{\"token\": \"@\", \"value\": \"tab\there\"}",
        "{\"token\": \"@\", \"value\": tru}",
        "{\"token\": \"@\", \"value\": 1,}",
        "{\"token\": \"@\", \"value\": -}",
        "{\"token\": \"@\", \"value\": 1.}",
        "{\"token\": \"@\", \"value\": [\"\\u12\"]}",
        "{\"token\": \"4f1c0d9e8b7a6f5e4d3c2b1a09f8e7d7\", \"value\": 1}", // another run's
        "{\"token\": \"4F1C0D9E8B7A6F5E4D3C2B1A09F8E7D6\", \"value\": 1}", // not the same text
        "{\"token\": \"\", \"value\": 1}",                                 // none
        "{\"run\": 1, \"value\": 1}",                                      // a counter's
        "{\"token\": 1, \"value\": 1}",                                    // not a string
        "{\"token\": \"@\"}",                                              // no value
        "[\"@\", 1]",
    };
    const auto withToken = [&](std::string text) {
        // The loop ends because the token itself contains no '@'.
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, token);
        return text;
    };
    for (const char* text : cases)
        EXPECT_FALSE(answerFor(withToken(text), token)) << text;
    // A null value is still an answer, distinct from a refusal.
    EXPECT_EQ(answerFor(withToken("{\"token\": \"@\", \"value\": null}"), token), Json(nullptr));
    // An empty expected token refuses even an answer that carries the same empty token.
    EXPECT_FALSE(answerFor("{\"token\": \"\", \"value\": 1}", "")) << "no run, no answer";
    // 10,000 nested arrays must be accepted, and the call must return normally.
    std::string deep = withToken("{\"token\": \"@\", \"value\": ") + std::string(10000, '[');
    deep += std::string(10000, ']') + "}";
    EXPECT_TRUE(answerFor(deep, token)) << "a deep answer is read without harm";
}

TEST(KWinScriptFiles, RunTokensAre128RandomBitsInHex) {
    const std::string a = winsys::kwin::randomHex(), b = winsys::kwin::randomHex();
    EXPECT_EQ(a.size(), 32u);
    // Lowercase only; 32 hex characters carry 128 bits.
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    EXPECT_NE(a, b);
}

struct MarkCase {
    const char* what;
    std::vector<std::string> captions; // as KWin reports them
    std::vector<std::string> expected; // as the programs set them
};

// gtest prints a parameter through PrintTo, so failures show the case's what instead of its raw
// bytes.
void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << c.what;
}

class DuplicateMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(DuplicateMarks, AreTakenOffOnlyWhereKWinPutThem) {
    std::vector<KWinBackend::Window> windows;
    for (const std::string& c : GetParam().captions) {
        KWinBackend::Window w;
        w.title = c;
        windows.push_back(w);
    }
    // removeDuplicateMarks edits the titles in place, looking across the whole list for each
    // mark's base title.
    winsys::kwin::removeDuplicateMarks(windows);
    std::vector<std::string> got;
    for (const auto& w : windows)
        got.push_back(w.title);
    EXPECT_EQ(got, GetParam().expected);
}

// The mark that follows X11 windows' duplicate numbers in the cases below.
const std::string lrm = "\xE2\x80\x8E";

// Each case's what becomes its test name, so it must be a valid identifier. A " <n>" mark is taken
// off when its base is another window's title or when lrm follows it. A number the program wrote,
// with no twin, stays, as do "<b>", "<>" and "<2>" without a space. When a program-numbered title
// has twins, only the last mark goes.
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
