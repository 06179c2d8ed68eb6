// SPDX-License-Identifier: MIT
// cli_test.cpp: the command line in-process over the simulated desktop: arguments and exit
// statuses, the list's rows and both output forms, the selections, resize, place, raise and
// wait, hostile titles and backend messages, windows that go away or take their size late.
#include "app/backend_choice.h"
#include "app/cli.h"
#include "app/notice_texts.h"
#include "tests/support/headless_form.h"
#include "text/utf8.h"
#include "winsys/forwarding_backend.h"
#include "winsys/sim/sim_desktop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using winsys::Handle;
using winsys::Rect;
using winsys::sim::SimDesktop;
using winsys::sim::SimWindow;

// Hands every call to a desktop the test keeps, so the desktop outlives each run.
class Borrowed : public winsys::ForwardingBackend {
public:
    // Keeps its own reference beside the forwarding base, so a derived desktop can override one
    // call and still reach the simulated windows directly, for example to apply a frame later or
    // rename windows.
    explicit Borrowed(SimDesktop& d) : ForwardingBackend(d), d_(d) {}

protected:
    // Not owned: the SimDesktop is the fixture's, so whatever one run does to it (moves, raises,
    // removals) is what the next run and the test's checks see.
    SimDesktop& d_;
};

// A desktop that keeps every window at least 200 pixels wide, as size hints do.
class Clamping final : public Borrowed {
public:
    using Borrowed::Borrowed;
    // Only moveResize is overridden; every other call reaches the simulated desktop unchanged.
    bool moveResize(Handle w, int x, int y, int width, int height, bool r) override {
        // Only the width is clamped. A request for 120x90 at (0, 0) becomes 200x90, and the height
        // and position are kept as asked, which is the frame the clamping cases expect the command
        // line to read back and report.
        return d_.moveResize(w, x, y, std::max(width, 200), height, r);
    }
};

// A desktop whose windows take a frame only at the next change it reports, as a loaded
// machine's may take theirs after the backend has stopped waiting.
class Lagging final : public Borrowed {
public:
    using Borrowed::Borrowed;
    // The request is only remembered, not applied, and true is returned so the caller takes it as
    // accepted. A later request overwrites the earlier one, and the raise flag is ignored.
    bool moveResize(Handle w, int x, int y, int width, int height, bool) override {
        // The Rect is left, top, right, bottom: x 0, y 0, 640x480 is stored as {0, 0, 640, 480}.
        pending_ = {w, {x, y, x + width, y + height}};
        return true;
    }
    // The frame is applied at the first wait for a change after the request, so a first read-back
    // sees the old frame and a read after one reported change sees the new one.
    void awaitChange(int) override {
        // Counted per Lagging object. Each run builds a new one, so a count is for one command
        // line only: 1 for a resize that needed one change, 0 for a --timeout 0 that never waits.
        ++waits;
        // Nothing is applied when the simulated desktop has no window for the pending handle, as
        // with the initial handle 0 before any request.
        if (SimWindow* w = d_.window(pending_.first)) w->rect = pending_.second;
    }
    int waits = 0;

private:
    // Handle 0 with an empty frame until the first moveResize.
    std::pair<Handle, Rect> pending_{0, {}};
};

// A desktop whose windows take their titles between a listing and the lookup by title after
// it, as a window whose program names it once it is shown.
class Retitling final : public Borrowed {
public:
    using Borrowed::Borrowed;
    // Every window still titled "untitled" is renamed to the title being looked up before the
    // lookup runs. A listing done before this call saw the old title, and the lookup that follows
    // finds the window under the new one.
    Handle find(const char* className, const std::string& title) override {
        for (Handle w : d_.stacking())
            if (d_.window(w)->title == "untitled") d_.window(w)->title = title;
        return d_.find(className, title);
    }
};

// Chooses which backend the factory in run builds over the one shared desktop.
enum class Desktop { plain, clamping, lagging, retitling };

// Always filled in by run; the -1 default is never a result a test reads.
struct Result {
    int status = -1;
    std::string out, err;
};

class CliTest : public ::testing::Test {
protected:
    // Runs one command line; the desktop stays as the test made it.
    Result run(const std::vector<std::string>& args, Desktop kind = Desktop::plain) {
        // One pair of streams per run, so out and err hold only what this command line wrote.
        std::ostringstream out, err;
        Result r;
        // cli::run calls this factory only when it needs a window system. Counting the calls lets
        // the usage and help tests show that no backend was made for them. The reason argument is
        // left untouched because these backends always open.
        r.status = cli::run(args, out, err, [&](std::string&) -> std::unique_ptr<winsys::Backend> {
            ++connects;
            if (kind == Desktop::clamping) return std::make_unique<Clamping>(sim);
            if (kind == Desktop::retitling) return std::make_unique<Retitling>(sim);
            if (kind == Desktop::lagging) {
                // The raw pointer is taken before ownership passes to cli::run, so the test can
                // read the wait count after the run returns.
                auto lagging = std::make_unique<Lagging>(sim);
                lagged = lagging.get();
                return lagging;
            }
            return std::make_unique<Borrowed>(sim);
        });
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    // The default frame {10, 20, 410, 320} is a 400x300 window at (10, 20), the starting point the
    // size and place cases count from. A pid of 0 is listed as a null pid.
    Handle add(std::string title, Rect frame = {10, 20, 410, 320}, std::string cls = "Editor",
               std::uint32_t pid = 0) {
        // Fields in order: title, class, minimised, shown, frame. false and true make a normal
        // shown window that is not minimised.
        SimWindow w{std::move(title), std::move(cls), false, true, frame};
        w.pid = pid;
        return sim.add(std::move(w));
    }
    // What list --json gives, parsed strictly.
    nlohmann::json listJson() {
        // Every JSON check goes through a real run, so a status other than done or any
        // standard-error text fails the calling test.
        const Result r = run({"list", "--json"});
        EXPECT_EQ(r.status, cli::kDone) << r.err;
        EXPECT_EQ(r.err, "");
        // parse throws on anything that is not one JSON document, so stray output around the array
        // fails the test as well.
        return nlohmann::json::parse(r.out);
    }
    // The rows of the form itself, over the same desktop.
    std::vector<std::string> formRows() {
        // Installs a second forwarding backend over the same desktop for the headless form, so its
        // rows can be compared with what the command line listed from the same windows.
        winsys::install(std::make_unique<Borrowed>(sim));
        return testsupport::listedTitles();
    }

    SimDesktop sim;
    int connects = 0;
    const Lagging* lagged = nullptr; // the last lagging desktop run, still installed
};

// Undoes escapedTitle, to show that the plain form loses nothing.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        const char kind = s[++i];
        if (kind == '\\') out += '\\';
        if (kind == 't') out += '\t';
        if (kind == 'n') out += '\n';
        if (kind == 'r') out += '\r';
        if (kind == 'x') {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        if (kind == 'u') {
            text::append(out, static_cast<char32_t>(std::stoi(s.substr(i + 1, 4), nullptr, 16)));
            i += 4;
        }
    }
    return out;
}

// Each case must end with the usage status, print nothing on standard output, and contain the
// given part of the message on standard error.
TEST_F(CliTest, UsageErrorsGiveStatusTwoBeforeAnyWindowSystemIsAsked) {
    struct Case {
        std::vector<std::string> args;
        std::string said; // part of the message
    };
    // The cases show which number forms count as integers. "$" and "0x" prefixes are hexadecimal,
    // and a 32-bit pattern wraps: "$FFFFFFFF" is read as -1 and " -0x10" as -16, both refused as
    // negative. "2147483648" does not fit an int and is not an integer at all. Control bytes in an
    // argument are quoted escaped.
    const Case cases[] = {
        {{}, "no command"},
        {{"frob"}, "unknown command frob"},
        {{"list", "extra"}, "list takes no arguments"},
        {{"list", "--raise"}, "list takes only --json"},
        {{"list", "--id", "0x1000"}, "list takes only --json"},
        {{"--jsno", "list"}, "unknown option --jsno"},
        {{"resize", "Editor", "640"}, "takes 3 arguments"},
        {{"resize", "Editor", "640", "480", "1"}, "takes 3 arguments"},
        {{"resize", "--id", "0x1000", "Editor", "640", "480"}, "takes 2 arguments"},
        {{"resize", "--id"}, "--id needs an id"},
        {{"resize", "--id", "1", "--id", "2", "640", "480"}, "--id is given twice"},
        {{"resize", "--json", "Editor", "640", "480"}, "resize takes no --json"},
        {{"raise"}, "takes 1 argument"},
        {{"raise", "--raise", "Editor"}, "raise takes no --raise"},
        {{"resize", "Editor", "640.0", "480"}, "'640.0' は整数ではありません"},
        {{"resize", "Editor", "640", "480 "}, "'480 ' は整数ではありません"},
        {{"resize", "Editor", "$", "480"}, "'$' は整数ではありません"},
        {{"resize", "Editor", "2147483648", "480"}, "'2147483648' は整数ではありません"},
        {{"resize", "Editor", "\x1b[2J", "480"}, "'\\x1b[2J' は整数ではありません"},
        // A negative size is the script's mistake, not a size for the window system to round.
        {{"resize", "Editor", "-640", "480"}, "the width '-640' is negative (-640)"},
        {{"resize", "Editor", "640", "-1"}, "the height '-1' is negative (-1)"},
        {{"resize", "Editor", "$FFFFFFFF", ""}, "the width '$FFFFFFFF' is negative (-1)"},
        {{"resize", "Editor", "", " -0x10"}, "the height ' -0x10' is negative (-16)"},
        {{"resize", "Editor", "-2147483648", "0"}, "is negative (-2147483648)"},
        {{"resize", "--raise", "--id", "0x1000", "-1", "-1"}, "the width '-1' is negative"},
        // Selections: one per command, each with its value.
        {{"resize", "--class"}, "--class needs a class"},
        {{"raise", "--pid"}, "--pid needs a process id"},
        {{"raise", "--class", "A", "--class", "B"}, "--class is given twice"},
        {{"raise", "--active", "--active"}, "--active is given twice"},
        {{"raise", "--id", "1", "--class", "Editor"},
         "choose the window once: --id and --class are both given"},
        {{"raise", "--active", "--pid", "5"}, "--active and --pid are both given"},
        {{"raise", "--active", "Editor"}, "raise --active takes 0 arguments besides its options"},
        {{"resize", "--class", "Editor", "Editor", "640", "480"},
         "resize --class CLASS WIDTH HEIGHT takes 2 arguments"},
        {{"list", "--class", "Editor"}, "list takes only --json"},
        {{"list", "--active"}, "list takes only --json"},
        {{"list", "--timeout", "1"}, "list takes only --json"},
        {{"raise", "--pid", "0"}, "--pid needs a process id, a positive decimal number, not '0'"},
        {{"raise", "--pid", "-5"}, "not '-5'"},
        {{"raise", "--pid", "0x10"}, "not '0x10'"},
        {{"raise", "--pid", " 5"}, "not ' 5'"},
        {{"raise", "--pid", "4294967296"}, "not '4294967296'"},
        {{"raise", "--pid", "\x1b[2J"}, "not '\\x1b[2J'"},
        // wait and place.
        {{"wait"}, "wait TITLE takes 1 argument"},
        {{"wait", "--raise", "Editor"}, "wait takes no --raise"},
        {{"raise", "--timeout", "1", "Editor"}, "raise takes no --timeout"},
        {{"wait", "Editor", "--timeout"}, "--timeout needs seconds"},
        {{"wait", "--timeout", "1", "--timeout", "2", "Editor"}, "--timeout is given twice"},
        {{"wait", "Editor", "--timeout", "-1"}, "--timeout needs seconds from 0 to 2000000"},
        {{"wait", "Editor", "--timeout", "1.2345"}, "not '1.2345'"},
        {{"wait", "Editor", "--timeout", "1e3"}, "not '1e3'"},
        {{"wait", "Editor", "--timeout", ""}, "not ''"},
        {{"wait", "Editor", "--timeout", "."}, "not '.'"},
        {{"wait", "Editor", "--timeout", "2000001"}, "not '2000001'"},
        {{"resize", "--timeout", "x", "Editor", "1", "1"}, "not 'x'"},
        {{"place", "Editor", "0", "0", "640"}, "place TITLE X Y WIDTH HEIGHT takes 5 arguments"},
        {{"place", "--active", "0", "0", "640", "480", "1"}, "takes 4 arguments"},
        {{"place", "--json", "Editor", "0", "0", "1", "1"}, "place takes no --json"},
        {{"place", "Editor", "1.5", "0", "640", "480"}, "'1.5' は整数ではありません"},
        {{"place", "Editor", "0", "2147483648", "640", "480"}, "'2147483648' は整数ではありません"},
        {{"place", "Editor", "0", "0", "-640", "480"}, "the width '-640' is negative"},
    };
    // A window that a correct command would match is there, so each refusal has to come from the
    // arguments and not from a failed lookup.
    add("Editor");
    for (const Case& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, cli::kUsage) << testing::PrintToString(c.args);
        EXPECT_EQ(r.out, "") << testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
    // No backend was asked for and nothing moved: every usage error is found before a window
    // system is opened.
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(sim.moveCount, 0);
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
    // Both the bare --help and a command's --help print the whole usage text on standard output
    // with the done status.
    for (const auto& args : {std::vector<std::string>{"--help"}, {"resize", "--help"}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, cli::kDone);
        EXPECT_EQ(r.err, "");
        EXPECT_NE(r.out.find("tolvarinsketta-cli place [--raise] [--timeout SECONDS] WINDOW X Y "
                             "WIDTH HEIGHT"),
                  std::string::npos);
    }
    const Result v = run({"--version"});
    EXPECT_EQ(v.status, cli::kDone);
    // The version line is written exactly, with its trailing newline and nothing else.
    EXPECT_EQ(v.out, "tolvarinsketta-cli 0.2\n");
    EXPECT_EQ(connects, 0);
}

TEST_F(CliTest, NoWindowSystemGivesStatusOneAndSaysWhy) {
    std::ostringstream out, err;
    // A factory that gives no backend sets the reason through its argument, and the command line
    // prints that reason after its own name.
    const int status = cli::run({"list"}, out, err, [](std::string& why) {
        why = "no X display (DISPLAY is not set).";
        return std::unique_ptr<winsys::Backend>();
    });
    EXPECT_EQ(status, cli::kFailed);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "tolvarinsketta-cli: no X display (DISPLAY is not set).\n");
}

// What a backend says when it does not open may quote a peer's or any X client's text (i3's
// socket path comes from the root window): it reaches the terminal escaped, as titles do, and
// the lines around it stay as they are.
TEST_F(CliTest, ABackendsWordsReachTheTerminalEscaped) {
    const struct {
        std::string said, shown;
    } cases[] = {
        {"cannot connect to i3 at /tmp/i3\x1b]0;owned\x07\x1b[2J: refused",
         "cannot connect to i3 at /tmp/i3\\x1b]0;owned\\x07\\x1b[2J: refused"},
        {"two\nlines\r\tand a tab", "two\\nlines\\r\\tand a tab"},
        {"bytes \xff\xfe cut \xc3 surrogate \xed\xa0\x80",
         "bytes \\xff\\xfe cut \\xc3 surrogate \\xed\\xa0\\x80"},
        {"c1 \u009b31m next \u0085 separator \u2028 del \x7f",
         "c1 \\u009b31m next \\u0085 separator \\u2028 del \\x7f"},
        {"C:\\path \\x41", "C:\\\\path \\\\x41"},
        {"ソケット /run/user/1000/i3/ipc がありません",
         "ソケット /run/user/1000/i3/ipc がありません"},
    };
    for (const auto& c : cases) {
        Session session;
        // DISPLAY is set so that both the i3 row and the X11 row are tried when no backend is
        // forced.
        std::map<std::string, std::string> env = {{"DISPLAY", ":0"}};
        session.env = [&](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        // Every row fails to open, with the case's text as the detail, so the only difference
        // between rows is the peer's name.
        session.open = [&](const winsys::BackendRow& row, winsys::Reason* why) {
            *why = {winsys::Reason::Code::notOpened, row.peer, c.said};
            return std::unique_ptr<winsys::Backend>();
        };
        // i3 and X11 both tried, one line each; then i3 alone, its reason the whole message.
        for (const bool forced : {false, true}) {
            // Set only in the second round; the map is made fresh for each case, so the next case
            // starts unforced again.
            if (forced) env["TOLVARINSKETTA_BACKEND"] = "i3";
            const BackendChoice choice = chooseBackend(session);
            std::ostringstream out, err;
            // As tolvarinsketta-cli connects.
            const int status = cli::run({"list"}, out, err, [&](std::string& why) {
                why = choice.error;
                return std::unique_ptr<winsys::Backend>();
            });
            EXPECT_EQ(status, cli::kFailed);
            // When unforced, the message lists each row tried on its own indented line. When
            // forced, the one row's reason is the whole message.
            const std::string expected =
                forced ? "tolvarinsketta-cli: " + c.shown + "\n"
                       : "tolvarinsketta-cli: no window interface could be opened; tried:\n  i3: " +
                             c.shown + "\n  x11: " + c.shown + "\n";
            EXPECT_EQ(err.str(), expected);
            // The program says the same on its standard error, and in its box.
            const NoticeText form = startFailureText(choice);
            // The form's console text has to match the command line's byte for byte once the
            // program's name and the newline are added.
            EXPECT_EQ("tolvarinsketta-cli: " + form.console + "\n", expected);
            // The box words the reason itself and carries none of the backend's.
            EXPECT_NE(form.box.find("・i3：i3 に接続できませんでした"), std::string::npos)
                << form.box;
            // The box's own wording for the i3 row is there, and the raw detail is not, so hostile
            // bytes in it never reach the box.
            EXPECT_EQ(form.box.find(c.said), std::string::npos) << form.box;
        }
    }
    // The variable that names a backend is outside text too.
    Session session;
    session.env = [](const char* name) -> const char* {
        // An unknown backend name that holds an escape sequence is quoted escaped in the error
        // that lists the known names.
        return std::string(name) == "TOLVARINSKETTA_BACKEND" ? "x11\x1b[8m" : nullptr;
    };
    session.open = [](const winsys::BackendRow&, winsys::Reason*) {
        return std::unique_ptr<winsys::Backend>();
    };
    EXPECT_EQ(
        chooseBackend(session).error,
        "TOLVARINSKETTA_BACKEND=x11\\x1b[8m names no backend (sway, wayfire, kwin, gnome, i3, "
        "x11).");
}

// Windows are added top first, so this order is also the stacking order.
TEST_F(CliTest, ListsTheFormsRowsInItsOrderWithFramesAndIds) {
    SimWindow minimised{"minimised", "Editor", true, true, {}};
    SimWindow hidden{"hidden", "Editor", false, false, {}};
    // {-8, 0, 632, 480} is a 640x480 frame whose left edge is 8 pixels off screen; it is listed as
    // x -8, width 640.
    const Handle top = add("editor", {-8, 0, 632, 480}, "Editor");
    add("");
    sim.add(minimised);
    sim.add(hidden);
    add("form", {}, "THauptform");
    add("shell", {}, "Progman");
    add("app", {}, "TApplication");
    const Handle twin = add("editor", {100, 50, 900, 650}, "Other");
    add("日本語のタイトル");

    // Only three of the nine windows are listed: the empty title, the minimised and hidden ones,
    // the form's own class and the Progman and TApplication classes are all left out.
    const nlohmann::json rows = listJson();
    std::vector<std::string> titles;
    for (const auto& row : rows)
        titles.push_back(row.at("title"));
    // The command line and the form list the same titles in the same order.
    EXPECT_EQ(titles, formRows());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (nlohmann::json{{"id", sim.windowId(top)},
                                       {"title", "editor"},
                                       {"class", "Editor"},
                                       {"x", -8},
                                       {"y", 0},
                                       {"width", 640},
                                       {"height", 480},
                                       {"pid", nullptr},
                                       {"active", false}}));
    EXPECT_EQ(rows[1].at("id"), sim.windowId(twin));
    EXPECT_EQ(rows[1].at("class"), "Other");
    // Two windows with the same title get distinct ids, so an id chooses one of twins.
    EXPECT_NE(rows[0].at("id"), rows[1].at("id"));

    const Result plain = run({"list"});
    EXPECT_EQ(plain.status, cli::kDone);
    // Plain rows are WIDTHxHEIGHT+X+Y, a tab and the title. A negative position is written as
    // "+-8". The twin's {100, 50, 900, 650} gives 800x600+100+50.
    EXPECT_EQ(plain.out, "640x480+-8+0\teditor\n800x600+100+50\teditor\n"
                         "400x300+10+20\t日本語のタイトル\n");
    // The keys in the order the interface names them.
    const Result json = run({"list", "--json"});
    // The text up to the first closing brace is the first object, which fixes the key order,
    // something the parsed comparison above cannot see.
    EXPECT_EQ(json.out.substr(0, json.out.find('}') + 1),
              "[{\"id\":\"" + sim.windowId(top) +
                  "\",\"title\":\"editor\",\"class\":\"Editor\",\"x\":-8,\"y\":0,\"width\":640,"
                  "\"height\":480,\"pid\":null,\"active\":false}");
}

TEST_F(CliTest, AnEmptyDesktopListsNothingAndOneThatCannotListFails) {
    // An empty desktop gives an empty JSON array, and no line at all in the plain form.
    EXPECT_EQ(listJson(), nlohmann::json::array());
    EXPECT_EQ(run({"list"}).out, "");
    // With listing refused, list fails and prints nothing on standard output, not even an empty
    // array.
    sim.listable = false;
    const Result r = run({"list", "--json"});
    EXPECT_EQ(r.status, cli::kFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("did not list"), std::string::npos);
}

TEST_F(CliTest, HostileTitlesAreDataInBothForms) {
    // Shell, SQL, HTML and JSON text, invalid UTF-8, control bytes, C1 and Unicode separators, and
    // a 1 MiB title, each of which has to come out as plain data.
    const std::vector<std::string> titles = {
        "$(touch /tmp/tolvarinsketta-cli-owned) `id` ; rm -rf ~ #",
        "'; DROP TABLE windows; -- \" \\ \\\\n",
        "</script><script>alert(1)</script>",
        "{\"id\": \"forged\", \"x\": 1}]",
        std::string("bad \xff\xfe bytes \xc3 cut \xed\xa0\x80 surrogate"),
        std::string("tab\tline\nreturn\rescape\x1b[31mbell\x07"
                    "del\x7f"
                    "nul-free"),
        "c1 \u0085 next line \u2028 separator \u2029 paragraph",
        std::string(1 << 20, 'T'),
    };
    for (const std::string& t : titles)
        add(t);

    const nlohmann::json rows = listJson();
    // Every hostile title has an ordinary class and is shown, so every one is listed.
    ASSERT_EQ(rows.size(), titles.size());
    const std::vector<std::string> form = formRows();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Every title as the form's list holds it (cut at 254 bytes), made valid UTF-8.
        EXPECT_EQ(rows[i].at("title"), text::toValidUtf8(form[i])) << i;
        EXPECT_TRUE(text::isUtf8(rows[i].at("title").get<std::string>()));
    }
    EXPECT_EQ(rows[4].at("title"),
              "bad \uFFFD\uFFFD bytes \uFFFD cut \uFFFD\uFFFD\uFFFD surrogate");
    // The 1 MiB title is listed at the 254 bytes the form's list holds.
    EXPECT_EQ(rows[7].at("title").get<std::string>().size(), 254u);
    // DEL, C1 controls and the separators, which JSON itself would leave raw, are \u escapes.
    const std::string json = run({"list", "--json"}).out;
    for (const char* raw : {"\x7f", "\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"})
        EXPECT_EQ(json.find(raw), std::string::npos) << testing::PrintToString(raw);
    EXPECT_NE(json.find("del\\u007fnul-free"), std::string::npos);
    EXPECT_NE(json.find("c1 \\u0085 next line \\u2028 separator \\u2029 paragraph"),
              std::string::npos);

    // Plain: one window a line, no control byte, and the escapes give back the bytes.
    const Result plain = run({"list"});
    std::istringstream lines(plain.out);
    std::string line;
    std::size_t n = 0;
    // Every output line must have the 400x300+10+20 frame, be valid UTF-8, hold no byte below 0x20
    // and no DEL, and unescape back to the form's title.
    while (std::getline(lines, line)) {
        ASSERT_LT(n, titles.size());
        const auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos);
        EXPECT_EQ(line.substr(0, tab), "400x300+10+20");
        const std::string shown = line.substr(tab + 1);
        EXPECT_TRUE(text::isUtf8(shown)) << n;
        for (const char c : shown)
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << n;
        EXPECT_EQ(unescape(shown), form[n]) << n;
        ++n;
    }
    EXPECT_EQ(n, titles.size());
    // Tab, newline and return get their letter escapes; ESC, BEL and DEL get \xHH.
    EXPECT_EQ(cli::escapedTitle(titles[5]),
              "tab\\tline\\nreturn\\rescape\\x1b[31mbell\\x07del\\x7fnul-free");

    // Each whole title finds its own window, the 1 MiB one too.
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Each resize names the whole untruncated title, and a height of 100 + i makes every
        // window's result distinct.
        const Result r = run({"resize", titles[i], "300", std::to_string(100 + i)});
        EXPECT_EQ(r.status, cli::kDone) << i << r.err;
        EXPECT_EQ(r.out, "300x" + std::to_string(100 + i) + "+10+20\n");
    }
    // Resizing without --raise keeps the stacking order, so the i-th window from the top is still
    // the i-th title added.
    const std::vector<Handle> order = sim.stacking();
    for (std::size_t i = 0; i < titles.size(); ++i)
        EXPECT_EQ(sim.window(order[i])->rect, (Rect{10, 20, 310, static_cast<int>(120 + i)}));
}

TEST_F(CliTest, ResizesByTitleTheTopmostOfTwinsKeepingTheTopLeft) {
    const Handle upper = add("twin", {30, 40, 330, 240});
    const Handle lower = add("twin", {500, 40, 800, 240});
    // Both windows match the title; only the topmost, the first added, is changed.
    const Result r = run({"resize", "twin", "640", "480"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "640x480+30+40\n");
    EXPECT_EQ(r.err, "");
    // The top-left corner (30, 40) stays and the size becomes 640x480, so right and bottom become
    // 670 and 520.
    EXPECT_EQ(sim.window(upper)->rect, (Rect{30, 40, 670, 520}));
    EXPECT_EQ(sim.window(lower)->rect, (Rect{500, 40, 800, 240}));
    // The stacking order stays without --raise.
    EXPECT_EQ(sim.stacking().front(), upper);
}

TEST_F(CliTest, SizeTextsAsTheFormsEditsTakeThem) {
    struct Case {
        std::string width, height;
        Rect after;
    };
    // From a 400x300 window at (10, 20): hexadecimal, blanks before, an empty argument or 0
    // keeps that dimension.
    const Case cases[] = {
        {"$280", "0x1E0", {10, 20, 650, 500}}, {"x320", "X f0", {}},
        {"  800", "+600", {10, 20, 810, 620}}, {"", "200", {10, 20, 410, 220}},
        {"500", "", {10, 20, 510, 320}},       {"0", "0", {10, 20, 410, 320}},
        {"", "", {10, 20, 410, 320}},          {"-0", "-$0", {10, 20, 410, 320}},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, removed after it, so every case starts from 400x300 at
        // (10, 20).
        const Handle w = add("sized");
        const Result r = run({"resize", "sized", c.width, c.height});
        if (c.after == Rect{}) {
            EXPECT_EQ(r.status, cli::kUsage) << c.width << "/" << c.height;
        } else {
            EXPECT_EQ(r.status, cli::kDone) << r.err;
            EXPECT_EQ(sim.window(w)->rect, c.after) << c.width << "/" << c.height;
        }
        sim.remove(w);
    }
}

TEST_F(CliTest, ResizesAndRaisesByIdFromTheList) {
    add("top");
    const Handle target = add("target", {0, 0, 100, 100});
    const nlohmann::json rows = listJson();
    ASSERT_EQ(rows.size(), 2u);
    // The second row is the target, the window below "top", since rows come top first.
    const std::string id = rows[1].at("id");

    Result r = run({"resize", "--id", id, "1024", "768"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "1024x768+0+0\n");
    // Resizing by id without --raise leaves the target below "top".
    EXPECT_NE(sim.stacking().front(), target);

    r = run({"resize", "--raise", "--id", id, "800", "600"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(sim.window(target)->rect, (Rect{0, 0, 800, 600}));
    EXPECT_EQ(sim.stacking().front(), target);

    r = run({"raise", "top"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "");
    // Raising "top" by its title puts it above the target again, so the raise by id that follows
    // has something to change.
    EXPECT_NE(sim.stacking().front(), target);
    r = run({"raise", "--id", id});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(sim.stacking().front(), target);
}

TEST_F(CliTest, OptionsMayComeAnywhereAndTitlesMayLookLikeOptions) {
    const Handle w = add("--raise");
    const Handle dash = add("-640");
    // "--" ends the options, so "--raise" is taken as the title.
    Result r = run({"resize", "--", "--raise", "300", "200"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(sim.window(w)->rect, (Rect{10, 20, 310, 220}));
    // "-640" is taken as a title here, while "--raise" placed after the width is still read as the
    // option, so this window is both resized and raised.
    r = run({"resize", "-640", "300", "--raise", "100"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(sim.window(dash)->rect, (Rect{10, 20, 310, 120}));
    EXPECT_EQ(sim.stacking().front(), dash);
}

TEST_F(CliTest, NoSuchWindowGivesStatusOne) {
    add("Editor");
    // Titles match only whole and in the same case, and an id that is unknown, not hex or empty
    // fails as no window, not as a usage error.
    const std::vector<std::vector<std::string>> cases = {
        {"resize", "editor", "640", "480"}, // the whole title, case and all
        {"resize", "Edit", "640", "480"},
        {"resize", "", "640", "480"},
        {"resize", "--id", "0x999999", "640", "480"},
        {"resize", "--id", "not an id", "640", "480"},
        {"resize", "--id", "", "640", "480"},
        {"raise", "Editor "},
        {"raise", "--id", "-1"},
    };
    for (const auto& args : cases) {
        const Result r = run(args);
        EXPECT_EQ(r.status, cli::kFailed) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("no window"), std::string::npos) << r.err;
    }
    EXPECT_EQ(sim.moveCount, 0);
    EXPECT_EQ(sim.raiseCount, 0);
}

TEST_F(CliTest, TheDesktopsOwnWindowsAreRefusedWithStatusOne) {
    // A window of the desktop's own is refused however it is chosen, by its title or by its id,
    // for resize and raise alike.
    SimWindow panel{"Panel", "Dock", false, false, {0, 0, 800, 30}};
    panel.desktopsOwn = true;
    const Handle h = sim.add(panel);
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"resize", "Panel", "1", "1"},
                                               {"resize", "--raise", "Panel", "640", ""},
                                               {"raise", "Panel"},
                                               {"raise", "--id", sim.windowId(h)}}) {
        SCOPED_TRACE(args.front() + " " + args[1]);
        const Result r = run(args);
        EXPECT_EQ(r.status, cli::kFailed);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("belongs to the desktop itself"), std::string::npos) << r.err;
    }
    // The panel keeps its frame, and neither a move nor a raise was sent.
    EXPECT_EQ(sim.window(h)->rect, (Rect{0, 0, 800, 30}));
    EXPECT_EQ(sim.moveCount + sim.raiseCount, 0);
}

TEST_F(CliTest, AWindowGoneBetweenListAndResizeGivesStatusOne) {
    const Handle w = add("going");
    const std::string id = listJson().at(0).at("id");
    // The id was read from a list before the window went; after it is gone, every way of choosing
    // it fails as no window.
    sim.remove(w);
    for (const auto& args : {std::vector<std::string>{"resize", "--id", id, "640", "480"},
                             {"resize", "going", "640", "480"},
                             {"raise", "--id", id}}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, cli::kFailed);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("no window"), std::string::npos) << r.err;
    }
    // An id is never given to another window afterwards.
    add("going");
    EXPECT_EQ(run({"resize", "--id", id, "640", "480"}).status, cli::kFailed);
}

TEST_F(CliTest, ASizeTheDesktopDoesNotGiveIsStatusOneWithTheFrameReadBack) {
    const Handle w = add("narrow", {0, 0, 400, 300});
    // Read back until the time is up (3 s unless given), then the frame it has is the answer.
    for (const auto& timeout : {std::vector<std::string>{}, {"--timeout", "0"}}) {
        // Run once with the default time and once with --timeout 0; either way the clamped frame
        // is what is finally read.
        std::vector<std::string> args = {"resize", "narrow", "120", "90"};
        args.insert(args.end(), timeout.begin(), timeout.end());
        const Result r = run(args, Desktop::clamping);
        EXPECT_EQ(r.status, cli::kFailed);
        // On failure the frame the window really has is still printed on standard output, and
        // standard error names both that frame and the one asked for.
        EXPECT_EQ(r.out, "200x90+0+0\n");
        EXPECT_NE(r.err.find("gave the window 200x90+0+0, not 120x90+0+0"), std::string::npos)
            << r.err;
        EXPECT_EQ(sim.window(w)->rect, (Rect{0, 0, 200, 90}));
    }
    const Result placed =
        run({"place", "--timeout", "0.1", "narrow", "-5", "7", "150", ""}, Desktop::clamping);
    EXPECT_EQ(placed.status, cli::kFailed);
    EXPECT_EQ(placed.out, "200x90+-5+7\n");
    EXPECT_NE(placed.err.find("gave the window 200x90+-5+7, not 150x90+-5+7"), std::string::npos)
        << placed.err;
}

// The backend's own wait for a size is bounded; a window that takes it later, under load, is
// read again after each change until it has it or the time is up.
TEST_F(CliTest, AFrameTakenLateIsReadBackAfterTheChangesTheDesktopReports) {
    const Handle w = add("slow", {0, 0, 400, 300});
    // The first read-back sees the old frame, and after one reported change it sees 640x480, so
    // the run succeeds with exactly one wait.
    Result r = run({"resize", "slow", "640", "480"}, Desktop::lagging);
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "640x480+0+0\n");
    EXPECT_EQ(lagged->waits, 1);
    r = run({"place", "slow", "-1280", "-40", "800", "600"}, Desktop::lagging);
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "800x600+-1280+-40\n");
    // A 800x600 frame at (-1280, -40) is stored as right -480 and bottom 560.
    EXPECT_EQ(sim.window(w)->rect, (Rect{-1280, -40, -480, 560}));
    // --timeout 0 reads once, and reports what it read.
    r = run({"place", "--timeout", "0", "slow", "0", "0", "", ""}, Desktop::lagging);
    EXPECT_EQ(r.status, cli::kFailed);
    EXPECT_EQ(r.out, "800x600+-1280+-40\n");
    EXPECT_NE(r.err.find("not 800x600+0+0 as asked"), std::string::npos) << r.err;
    // A new Lagging object was made for this run, and it never waited.
    EXPECT_EQ(lagged->waits, 0);
}

TEST_F(CliTest, FramesAndEscapesAsWritten) {
    // Right 635 minus left -5 is 640 and bottom 473 minus top -7 is 480; both negative offsets are
    // written after a plus sign.
    EXPECT_EQ(cli::frameText({-5, -7, 635, 473}), "640x480+-5+-7");
    EXPECT_EQ(cli::escapedTitle("back\\slash"), "back\\\\slash");
    // The valid two-byte é is kept, and the lone byte \xe9 that follows is escaped.
    EXPECT_EQ(cli::escapedTitle(std::string("\xc3\xa9t\xe9")), "ét\\xe9");
}

// A desktop for choosing windows: an own window and a minimised one above the listed ones, two
// of a class, two of a process, twins by title.
class Selections : public CliTest {
protected:
    // Stacking top first: the utility's own window (pid 700), a minimised XTerm (pid 500), term A
    // (500), term B (501), editor (no pid), and its twin by title (500), whose class holds an
    // escape sequence. Only the last four are listed.
    void SetUp() override {
        SimWindow own{"Tolvarinsketta Ver. 0.2", "THauptform", false, true, {0, 0, 300, 200}};
        own.pid = 700;
        form = sim.add(own);
        SimWindow minimised{"term hidden", "XTerm", true, true, {1, 1, 2, 2}};
        minimised.pid = 500;
        sim.add(minimised);
        termA = add("term A", {10, 10, 110, 110}, "XTerm", 500);
        termB = add("term B", {20, 20, 120, 120}, "XTerm", 501);
        editor = add("editor", {30, 30, 130, 130}, "Editor");
        twin = add("editor", {40, 40, 140, 140}, "Editor\x1b[2J", 500);
    }
    Handle form = 0, termA = 0, termB = 0, editor = 0, twin = 0;
};

TEST_F(Selections, EachChoosesTheTopmostListedWindowOrNamesWhatFoundNothing) {
    struct Case {
        std::vector<std::string> selection;
        std::string row;  // what wait prints, empty for none
        std::string said; // the message for none
    };
    // Matches are exact and case-sensitive, with no prefix match; the utility's own class and
    // process are never chosen. The pid 500 picks term A, because the minimised window above it
    // with the same pid is not listed. 4294967295 is accepted as a pid but matches nothing.
    const Case cases[] = {
        {{"editor"}, "100x100+30+30\teditor\n", ""},
        {{"Editor"}, "", "no window titled \"Editor\""},
        {{"--class", "XTerm"}, "100x100+10+10\tterm A\n", ""},
        {{"--class", "Editor\x1b[2J"}, "100x100+40+40\teditor\n", ""},
        {{"--class", "xterm"}, "", "no window of the class \"xterm\""},
        {{"--class", "XTer"}, "", "no window of the class \"XTer\""},
        {{"--class", "THauptform"}, "", "no window of the class \"THauptform\""},
        {{"--class", "\x1b]0;owned\x07"}, "", "of the class \"\\x1b]0;owned\\x07\""},
        {{"--class", ""}, "", "no window of the class \"\""},
        {{"--pid", "500"}, "100x100+10+10\tterm A\n", ""},
        {{"--pid", "501"}, "100x100+20+20\tterm B\n", ""},
        {{"--pid", "700"}, "", "no window of the process 700"},
        {{"--pid", "4294967295"}, "", "no window of the process 4294967295"},
        {{"--id", sim.windowId(twin)}, "100x100+40+40\teditor\n", ""},
        {{"--id", "0x999999"}, "", "no window with the id 0x999999"},
        {{"--active"}, "", "no window with the focus"},
    };
    for (const Case& c : cases) {
        // Waiting with --timeout 0 tries once and prints the chosen row, so it shows which window
        // a selection picks without changing anything.
        std::vector<std::string> args = {"wait", "--timeout", "0"};
        args.insert(args.end(), c.selection.begin(), c.selection.end());
        const Result r = run(args);
        SCOPED_TRACE(testing::PrintToString(c.selection));
        EXPECT_EQ(r.status, c.row.empty() ? cli::kFailed : cli::kDone) << r.err;
        EXPECT_EQ(r.out, c.row);
        if (!c.row.empty()) continue;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // The other commands say the same of the same selection, and touch nothing.
        args = {"raise"};
        args.insert(args.end(), c.selection.begin(), c.selection.end());
        const Result raised = run(args);
        EXPECT_EQ(raised.status, cli::kFailed);
        // Only the part before " was listed" is looked for, since wait adds how long it waited and
        // raise does not.
        EXPECT_NE(raised.err.find(c.said.substr(0, c.said.find(" was listed"))), std::string::npos)
            << raised.err;
    }
    // No case moved or raised anything, the failing raises included.
    EXPECT_EQ(sim.raiseCount + sim.moveCount, 0);
    // A title names the window the form's lookup finds, listed or not; wait waits until it is.
    const Result hidden = run({"wait", "--timeout", "0", "term hidden"});
    EXPECT_EQ(hidden.status, cli::kFailed);
    EXPECT_NE(hidden.err.find("no window titled \"term hidden\" was listed within 0 s"),
              std::string::npos)
        << hidden.err;

    // The focus: the listed window that has it; the utility's own or the desktop's is none.
    const struct {
        Handle active;
        std::string row;
    } focus[] = {
        {termB, "100x100+20+20\tterm B\n"}, {twin, "100x100+40+40\teditor\n"}, {form, ""}, {0, ""}};
    for (const auto& f : focus) {
        sim.active = f.active;
        const Result r = run({"wait", "--timeout", "0", "--active"});
        EXPECT_EQ(r.out, f.row);
        EXPECT_EQ(r.status, f.row.empty() ? cli::kFailed : cli::kDone);
        if (f.row.empty()) {
            EXPECT_NE(r.err.find("no window with the focus"), std::string::npos);
        }
    }
}

TEST_F(Selections, ResizePlaceAndRaiseActOnTheChosenWindow) {
    sim.active = termB;
    // Of the two XTerm windows that are listed, the topmost, term A, is resized.
    Result r = run({"resize", "--class", "XTerm", "300", "200"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(sim.window(termA)->rect, (Rect{10, 10, 310, 210}));
    r = run({"place", "--active", "-100", "-50", "640", "480"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "640x480+-100+-50\n");
    EXPECT_EQ(sim.window(termB)->rect, (Rect{-100, -50, 540, 430}));
    r = run({"raise", "--pid", "500"});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(sim.stacking().front(), termA);
    // Empty width and height keep the twin's 100x100 at the new place, and the editor with the
    // same title is left alone.
    r = run({"place", "--raise", "--id", sim.windowId(twin), "5", "6", "", ""});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(sim.window(twin)->rect, (Rect{5, 6, 105, 106}));
    EXPECT_EQ(sim.stacking().front(), twin);
    EXPECT_EQ(sim.window(editor)->rect, (Rect{30, 30, 130, 130})) << "its twin by title stays";
}

TEST_F(Selections, ListJsonSaysEachWindowsProcessAndWhichHasTheFocus) {
    sim.active = termB;
    nlohmann::json rows = listJson();
    ASSERT_EQ(rows.size(), 4u);
    // Rows are term A, term B, editor and twin; the editor was added with pid 0 and is listed with
    // a null pid.
    const std::vector<nlohmann::json> pids = {500, 501, nullptr, 500};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].at("pid"), pids[i]) << i;
        EXPECT_EQ(rows[i].at("active"), i == 1) << i;
    }
    // The keys in the documented order, the new ones last.
    const Result json = run({"list", "--json"});
    // pid and active come after height in the object, and the focused row alone has active true.
    EXPECT_NE(json.out.find("\"height\":100,\"pid\":501,\"active\":true}"), std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"height\":100,\"pid\":null,\"active\":false}"), std::string::npos);
    // The focus on the utility's own window is on no listed row.
    sim.active = form;
    rows = listJson();
    for (const auto& row : rows)
        EXPECT_EQ(row.at("active"), false);
    // wait --json prints the row as list --json has it.
    const Result waited = run({"wait", "--json", "--pid", "501"});
    EXPECT_EQ(waited.status, cli::kDone) << waited.err;
    // wait --json prints a one-element array whose row is equal to the one list --json gives for
    // the same window.
    EXPECT_EQ(nlohmann::json::parse(waited.out), nlohmann::json::array({rows[1]}));
    // The completion's classes: each listed one once, top first, escaped.
    const Result classes = run({"classes"});
    EXPECT_EQ(classes.status, cli::kDone);
    // XTerm appears once though two windows have it; the own class is left out, and the escape in
    // the twin's class is written escaped.
    EXPECT_EQ(classes.out, "XTerm\nEditor\nEditor\\x1b[2J\n");
}

TEST_F(CliTest, WaitReturnsOnceTheWindowIsListed) {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        // What the desktop does at each reported change, until it returns true.
        std::function<void(int change)> change;
        int changes;
    };
    Handle late = 0;
    // Each case's change function is run at every change the desktop reports and makes the window
    // appear at a given one, so the change count shows that wait reads the desktop again after
    // each change and stops at the first that lists the window.
    const Case cases[] = {
        {"made while it waits",
         {"wait", "late"},
         [&](int n) {
             if (n == 3) late = add("late", {1, 2, 301, 202}, "Late", 42);
         },
         3},
        {"of a class, made while it waits",
         {"wait", "--class", "Late", "--timeout", "60"},
         [&](int n) {
             if (n == 1) late = add("late", {1, 2, 301, 202}, "Late", 42);
         },
         1},
        {"shown after it was minimised",
         {"wait", "--pid", "42"},
         [&](int n) {
             // Added minimised at the first change, so it is not listed yet; shown at the second,
             // which ends the wait.
             if (n == 1) late = sim.add({"late", "Late", true, true, {1, 2, 301, 202}});
             if (n == 1) sim.window(late)->pid = 42;
             if (n == 2) sim.window(late)->iconic = false;
         },
         2},
        {"there already", {"wait", "--timeout", "0", "--id", ""}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int changes = 0;
        std::vector<int> timeouts;
        // Each timeout the command line passes to the desktop's wait is recorded so the bound can
        // be checked below.
        sim.onAwaitChange = [&](int timeoutMs) {
            timeouts.push_back(timeoutMs);
            c.change(++changes);
        };
        std::vector<std::string> args = c.args;
        if (!c.change) {
            late = add("late", {1, 2, 301, 202}, "Late", 42);
            args.back() = sim.windowId(late);
        }
        const Result r = run(args);
        EXPECT_EQ(r.status, cli::kDone) << r.err;
        EXPECT_EQ(r.out, "300x200+1+2\tlate\n");
        EXPECT_EQ(changes, c.changes);
        // Each wait is bounded by what is left of the time.
        for (const int ms : timeouts)
            EXPECT_TRUE(ms > 0 && ms <= (c.args.back() == "60" ? 60000 : 10000)) << ms;
        // Removed so the next case's window is the only one named "late".
        sim.remove(late);
    }
}

TEST_F(CliTest, WaitPrintsTheRowWithTheTitleItWaitedFor) {
    // Listed as "untitled"; the retitling desktop renames it only during the lookup by title.
    add("untitled", {1, 2, 301, 202});
    int changes = 0;
    sim.onAwaitChange = [&](int) { ++changes; };
    Result r = run({"wait", "named late"}, Desktop::retitling);
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    // The row printed carries the title found by the lookup, not the "untitled" the listing
    // showed.
    EXPECT_EQ(r.out, "300x200+1+2\tnamed late\n") << "not the row listed before the title";
    EXPECT_EQ(changes, 1);
    // A title longer than the list holds is found whole, its row cut as the list cuts it.
    const std::string longTitle = "長" + std::string(300, 'T');
    add(longTitle);
    r = run({"wait", "--timeout", "0", longTitle});
    EXPECT_EQ(r.status, cli::kDone) << r.err;
    EXPECT_EQ(r.out, "400x300+10+20\t" + longTitle.substr(0, 254) + "\n");
    // One more byte than the window's title matches nothing, so the lookup compares the full
    // title, not the cut one.
    EXPECT_EQ(run({"wait", "--timeout", "0", longTitle + "T"}).status, cli::kFailed);
}

TEST_F(CliTest, WaitTimesOutWithStatusOneNamingTheSelection) {
    add("present");
    // Tried once with --timeout 0; through the reported changes until the time is up otherwise,
    // with the desktop's own bounded poll.
    int changes = 0;
    sim.onAwaitChange = [&](int) { ++changes; };
    // --timeout 0 tries once and never waits for a change, and the message gives the time as "0
    // s".
    Result r = run({"wait", "--timeout", "0", "absent"});
    EXPECT_EQ(r.status, cli::kFailed);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tolvarinsketta-cli: no window titled \"absent\" was listed within 0 s\n");
    EXPECT_EQ(changes, 0);
    // With no hook, the simulated desktop's own bounded wait runs until the 0.25 s are up.
    sim.onAwaitChange = nullptr;
    r = run({"wait", "--timeout", "0.25", "--class", "Absent\x1b[8m"});
    EXPECT_EQ(r.status, cli::kFailed);
    // The class's escape byte is escaped in the message, and the time is written as it was given.
    EXPECT_EQ(r.err, "tolvarinsketta-cli: no window of the class \"Absent\\x1b[8m\" was listed "
                     "within 0.25 s\n");
    // A desktop that cannot list says so at the end, and so do the choices that list.
    sim.listable = false;
    r = run({"wait", "--timeout", "0", "present"});
    EXPECT_EQ(r.status, cli::kFailed);
    EXPECT_NE(r.err.find("within 0 s; the window system did not list its windows"),
              std::string::npos)
        << r.err;
    r = run({"raise", "--class", "Editor"});
    EXPECT_EQ(r.status, cli::kFailed);
    EXPECT_NE(r.err.find("no window of the class \"Editor\"; the window system did not list"),
              std::string::npos)
        << r.err;
}

TEST_F(CliTest, PlaceGivesExactlyThatFrameAnywhere) {
    struct Case {
        std::vector<std::string> numbers;
        Rect after;
    };
    // From a 400x300 window at (10, 20); a second monitor left of or above the first has
    // negative coordinates.
    const Case cases[] = {
        {{"100", "50", "640", "480"}, {100, 50, 740, 530}},
        {{"-1920", "-8", "800", "600"}, {-1920, -8, -1120, 592}},
        {{"$10", "-0x20", "", "0"}, {16, -32, 416, 268}},
        {{"", "", "640", "480"}, {10, 20, 650, 500}},
        {{"", "-1", "", ""}, {10, -1, 410, 299}},
    };
    for (const Case& c : cases) {
        const Handle w = add("placed");
        std::vector<std::string> args = {"place", "placed"};
        args.insert(args.end(), c.numbers.begin(), c.numbers.end());
        const Result r = run(args);
        SCOPED_TRACE(testing::PrintToString(c.numbers));
        EXPECT_EQ(r.status, cli::kDone) << r.err;
        // The printed frame is exactly the one asked for, written as frameText writes it.
        EXPECT_EQ(r.out, cli::frameText(c.after) + "\n");
        EXPECT_EQ(sim.window(w)->rect, c.after);
        sim.remove(w);
    }
}

} // namespace
