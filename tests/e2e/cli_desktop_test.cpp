// SPDX-License-Identifier: MIT
// cli_desktop_test.cpp: the real tolvarinsketta-cli over a real window system, with the
// windows a contract fixture makes: its list equals the form's rows, its resizes and places are
// exact by title, id and class, by process and focus where the fixture knows them, its raise
// puts a window on top, its wait sees a window made after it started, and its failures give
// their statuses.
//
// Linked with one contract fixture; the test installs the fixture's backend in-process to
// read the form's rows and each window's id, and runs the program as another process, which
// chooses its backend as the program does (TOLVARINSKETTA_BACKEND, set by CTest).
#include "tests/contract/desktop_test.h"
#include "tests/support/headless_form.h"
#include "tests/support/program_run.h"
#include "tests/support/wait.h"
#include "tests/support/winsys_probe.h"
#include "text/utf8.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using contract::desktop;
using winsys::Handle;
using winsys::Rect;

struct Result {
    int status = -1;
    std::string out, err;
};

using testsupport::ProgramRun;

// The program started with these arguments, both outputs kept; inChild as ProgramRun's.
ProgramRun::Options cliOptions(const std::vector<std::string>& args,
                               std::function<bool()> inChild = {}) {
    return {.arguments = args,
            .out = ProgramRun::Output::kept,
            .err = ProgramRun::Output::kept,
            .inChild = std::move(inChild)};
}

// The program's end, once it has ended: its outputs and its status, 128 + the signal for one
// that a signal ended.
Result ended(ProgramRun& run) {
    Result r;
    r.out = run.printed();
    r.err = run.said();
    const int status = run.status();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Runs the program with these arguments, both its outputs read to their ends.
Result runCli(const std::vector<std::string>& args) {
    ProgramRun run(CLI_PATH, cliOptions(args));
    run.endsWithin(std::chrono::seconds(60));
    return ended(run);
}

Rect frameAt(int x, int y, int width, int height) {
    return {x, y, x + width, y + height};
}

std::string frameText(const Rect& r) {
    return std::to_string(winsys::widthOf(r)) + "x" + std::to_string(winsys::heightOf(r)) + "+" +
           std::to_string(r.Left) + "+" + std::to_string(r.Top);
}

class CliDesktop : public contract::DesktopTest {
protected:
    Handle make(const std::string& title, const Rect& frame) {
        return DesktopTest::make(title, frame, "CliTest");
    }
    // The frame as the desktop has it: by its own means where the fixture can, else through
    // the backend in this process.
    static Rect frameOf(Handle w) {
        if (const auto byHand = desktop().frameByHand(w)) return *byHand;
        Rect r{-1, -1, -1, -1};
        winsys::GetWindowRect(w, &r);
        return r;
    }
    nlohmann::json list() {
        const Result r = runCli({"list", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return nlohmann::json::parse(r.out);
    }
};

TEST_F(CliDesktop, ListEqualsTheFormsRowsWithFramesAndIds) {
    const std::vector<std::string> titles = {"CLI list one", "CLI 一覧の二",
                                             "CLI $(touch /tmp/cli-owned) `id` '; \"x\" \\ #"};
    std::vector<Handle> made;
    for (std::size_t i = 0; i < titles.size(); ++i)
        made.push_back(make(titles[i], frameAt(100 + 40 * static_cast<int>(i), 90, 420, 310)));

    // The form's rows just before and just after: other programs' windows may come and go.
    const std::vector<std::string> before = testsupport::listedTitles();
    const nlohmann::json rows = list();
    const std::vector<std::string> after = testsupport::listedTitles();
    std::vector<std::string> listed;
    for (const auto& row : rows)
        listed.push_back(row.at("title"));
    std::vector<std::string> form;
    for (const std::string& t : before)
        form.push_back(text::toValidUtf8(t));
    EXPECT_TRUE(listed == form || before != after) << testing::PrintToString(listed);

    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row.at("id"));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are unique";

    for (std::size_t i = 0; i < made.size(); ++i) {
        const std::string id = winsys::WindowId(made[i]);
        ASSERT_FALSE(id.empty());
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const nlohmann::json& r) { return r.at("id") == id; });
        ASSERT_NE(row, rows.end()) << titles[i];
        EXPECT_EQ(row->at("title"), titles[i]);
        EXPECT_EQ(row->at("class"), "CliTest");
        const Rect frame = frameOf(made[i]);
        EXPECT_EQ(row->at("x"), frame.Left);
        EXPECT_EQ(row->at("y"), frame.Top);
        EXPECT_EQ(row->at("width"), winsys::widthOf(frame));
        EXPECT_EQ(row->at("height"), winsys::heightOf(frame));
        // The id names the same window in this process's backend, too.
        EXPECT_EQ(winsys::WindowById(id), made[i]);
    }
    // The made windows are listed top first, last made first.
    std::vector<std::string> mine;
    for (const auto& row : rows)
        if (std::find(titles.begin(), titles.end(), row.at("title")) != titles.end())
            mine.push_back(row.at("title"));
    EXPECT_EQ(mine, (std::vector<std::string>{titles[2], titles[1], titles[0]}));

    // Plain: one line per row, the frame before the tab.
    const Result plain = runCli({"list"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find(frameText(frameOf(made[1])) + "\t" + titles[1] + "\n"),
              std::string::npos)
        << plain.out;
}

TEST_F(CliDesktop, ResizeByTitleAndByIdIsExactWithTheTopLeftKept) {
    const Handle w = make("CLI resize target", frameAt(150, 120, 400, 300));
    const Handle other = make("CLI bystander", frameAt(700, 420, 300, 200));
    Result r = runCli({"resize", "CLI resize target", "640", "480"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "640x480+150+120\n");
    EXPECT_EQ(frameOf(w), frameAt(150, 120, 640, 480));

    const std::string id = winsys::WindowId(w);
    r = runCli({"resize", "--id", id, "$205", ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "517x480+150+120\n");
    EXPECT_EQ(frameOf(w), frameAt(150, 120, 517, 480));

    r = runCli({"resize", "--id", id, "0", "389"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(frameOf(w), frameAt(150, 120, 517, 389));
    EXPECT_EQ(frameOf(other), frameAt(700, 420, 300, 200)) << "the other window stays";
}

TEST_F(CliDesktop, RaisePutsTheWindowOnTop) {
    const Handle a = make("CLI raise A", frameAt(100, 100, 300, 200));
    const Handle b = make("CLI raise B", frameAt(140, 130, 300, 200));
    ASSERT_EQ(mineInOrder(), (std::vector<Handle>{b, a}));
    Result r = runCli({"raise", "CLI raise A"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(mineInOrder(), (std::vector<Handle>{a, b}));
    r = runCli({"resize", "--raise", "--id", winsys::WindowId(b), "320", "240"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(mineInOrder(), (std::vector<Handle>{b, a}));
    EXPECT_EQ(frameOf(b), frameAt(140, 130, 320, 240));
}

TEST_F(CliDesktop, FailuresGiveTheirStatuses) {
    const Handle w = make("CLI failing", frameAt(120, 100, 400, 300));
    const std::string id = winsys::WindowId(w);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case before[] = {
        {{"resize", "CLI no such window", "640", "480"}, 1},
        {{"raise", "CLI failin"}, 1},
        {{"resize", "CLI failing", "640px", "480"}, 2},
        {{"resize", "CLI failing", "640"}, 2},
        {{"list", "--bogus"}, 2},
    };
    for (const Case& c : before) {
        const Result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(frameOf(w), frameAt(120, 100, 400, 300)) << "nothing moved";

    // Gone between the list and the resize.
    destroy(w);
    for (const auto& args : {std::vector<std::string>{"resize", "--id", id, "640", "480"},
                             {"raise", "--id", id},
                             {"resize", "CLI failing", "640", "480"}}) {
        const Result r = runCli(args);
        EXPECT_EQ(r.status, 1) << testing::PrintToString(args) << r.err;
        EXPECT_NE(r.err.find("no window"), std::string::npos) << r.err;
    }
}

TEST_F(CliDesktop, PlaceGivesTheWholeFrameByTitleAndById) {
    const Handle w = make("CLI place target", frameAt(150, 120, 400, 300));
    Result r = runCli({"place", "CLI place target", "210", "160", "520", "380"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "520x380+210+160\n");
    EXPECT_EQ(frameOf(w), frameAt(210, 160, 520, 380));
    // Empty sizes keep the size; the place moves alone.
    r = runCli({"place", "--id", winsys::WindowId(w), "130", "110", "", ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "520x380+130+110\n");
    EXPECT_EQ(frameOf(w), frameAt(130, 110, 520, 380));
}

TEST_F(CliDesktop, SelectionByClassIsTheTopmostOfThatClassExactly) {
    const Handle a = DesktopTest::make("CLI pick A", frameAt(100, 100, 300, 200), "CliPickOne");
    const Handle b = DesktopTest::make("CLI pick B", frameAt(460, 130, 320, 210), "CliPickTwo");
    Result r = runCli({"wait", "--timeout", "0", "--class", "CliPickOne"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, frameText(frameOf(a)) + "\tCLI pick A\n");
    r = runCli({"resize", "--class", "CliPickTwo", "340", "230"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(frameOf(b), frameAt(460, 130, 340, 230));
    r = runCli({"raise", "--class", "clipicktwo"});
    EXPECT_EQ(r.status, 1) << "a class compares exactly";
    EXPECT_NE(r.err.find("no window of the class \"clipicktwo\""), std::string::npos) << r.err;
}

TEST_F(CliDesktop, SelectionByProcessIsTheTopmostListedWindowOfIt) {
    const Handle a = make("CLI process A", frameAt(100, 100, 300, 200));
    const auto pid = desktop().processByHand(a);
    if (!pid) GTEST_SKIP() << desktop().name() << " cannot tell which process made a window";
    // The topmost listed window that names the process, which may be another window the same
    // test program drew.
    const Result r = runCli({"wait", "--json", "--timeout", "0", "--pid", std::to_string(*pid)});
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json rows = list();
    const auto first = std::find_if(
        rows.begin(), rows.end(), [&](const nlohmann::json& row) { return row.at("pid") == *pid; });
    ASSERT_NE(first, rows.end()) << "list --json names the process";
    EXPECT_EQ(nlohmann::json::parse(r.out), nlohmann::json::array({*first}));
    const auto rowOfA = std::find_if(rows.begin(), rows.end(), [&](const nlohmann::json& row) {
        return row.at("id") == winsys::WindowId(a);
    });
    ASSERT_NE(rowOfA, rows.end());
    EXPECT_EQ(rowOfA->at("pid"), *pid);
}

TEST_F(CliDesktop, SelectionByFocusIsTheActiveWindow) {
    const Handle a = make("CLI focus A", frameAt(100, 100, 300, 200));
    make("CLI focus B", frameAt(460, 130, 300, 200));
    if (!desktop().focusByHand(a))
        GTEST_SKIP() << desktop().name() << " cannot focus a window by its own means";
    // The desktop has focused it; its listing may say so a moment later.
    testsupport::waitFor([&] { return winsys::ActiveWindow() == a; });
    Result r = runCli({"wait", "--json", "--timeout", "0", "--active"});
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json active = nlohmann::json::parse(r.out);
    ASSERT_EQ(active.size(), 1u) << r.out;
    EXPECT_EQ(active[0].at("id"), winsys::WindowId(a));
    EXPECT_EQ(active[0].at("active"), true);
    r = runCli({"place", "--active", "120", "140", "360", "250"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(frameOf(a), frameAt(120, 140, 360, 250));
    std::size_t activeRows = 0;
    for (const auto& row : list())
        activeRows += row.at("active") == true;
    EXPECT_EQ(activeRows, 1u) << "one window has the focus";
}

TEST_F(CliDesktop, WaitSeesAWindowMadeAfterItStartedAndEndsOnItsTimeOrAnInterrupt) {
    ProgramRun waiting(CLI_PATH,
                       cliOptions({"wait", "--json", "--timeout", "120", "CLI waited for"}));
    // Started before the window exists; whether its first listing comes before or after the
    // window, it must print the window's row once the window is listed. That may be before
    // the window has its frame: a desktop places or tiles a new window first.
    ASSERT_TRUE(waiting.running());
    const Handle w = make("CLI waited for", frameAt(170, 150, 330, 220));
    ASSERT_TRUE(waiting.endsWithin(std::chrono::seconds(120)));
    Result r = ended(waiting);
    EXPECT_EQ(r.status, 0) << r.err;
    const nlohmann::json row = nlohmann::json::parse(r.out);
    ASSERT_EQ(row.size(), 1u) << r.out;
    EXPECT_EQ(row[0].at("id"), winsys::WindowId(w));
    EXPECT_EQ(row[0].at("title"), "CLI waited for");

    r = runCli({"wait", "--timeout", "0.5", "--class", "CliNeverMade"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no window of the class \"CliNeverMade\" was listed within 0.5 s"),
              std::string::npos)
        << r.err;

    // Ctrl+C ends a wait as it ends any program: by the signal. The session scripts may start
    // the test as a background job, which ignores SIGINT; the command line runs as a shell's
    // foreground job would, with SIGINT as the default.
    ProgramRun interrupted(CLI_PATH, cliOptions({"wait", "--timeout", "60", "CLI never made"}, [] {
                               sigset_t interrupt;
                               sigemptyset(&interrupt);
                               sigaddset(&interrupt, SIGINT);
                               return std::signal(SIGINT, SIG_DFL) != SIG_ERR &&
                                      sigprocmask(SIG_UNBLOCK, &interrupt, nullptr) == 0;
                           }));
    // Until it has become the command line, the child is the test's copy, with the test's
    // SIGINT (which may be ignored).
    ASSERT_TRUE(testsupport::waitFor([&] {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink(
            "/proc/" + std::to_string(interrupted.pid()) + "/exe", error);
        return !error && std::filesystem::equivalent(exe, CLI_PATH, error);
    })) << "the command line never started";
    interrupted.stop(SIGINT);
    r = ended(interrupted);
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    EXPECT_EQ(r.out, "");
}

// --- a second monitor -------------------------------------------------------------------------

// With a monitor left of the first: place puts a window wholly on it (at negative coordinates
// where the desktop has it there) and across both, prints exactly that frame, and list shows it.
TEST_F(CliDesktop, PlaceOntoTheLeftMonitorAndAcrossBothIsExact) {
    const auto left = leftMonitor();
    if (!left) GTEST_SKIP() << desktop().name() << " runs with one monitor here";
    const Handle w =
        make("CLI left monitor", frameAt(left->Right + 120, left->Top + 100, 400, 300));
    const std::string id = winsys::WindowId(w);
    const auto place = [&](const std::string& window, const Rect& target) {
        std::vector<std::string> args = {"place"};
        if (window == id) args.push_back("--id");
        for (const std::string& a :
             {window, std::to_string(target.Left), std::to_string(target.Top),
              std::to_string(winsys::widthOf(target)), std::to_string(winsys::heightOf(target))})
            args.push_back(a);
        return runCli(args);
    };
    struct Case {
        const char* what;
        std::string window; // a title or an id
        Rect target;
    } cases[] = {
        {"wholly on the left monitor, by title", "CLI left monitor",
         frameAt(left->Left + 60, left->Top + 50, 517, 389)},
        {"across both, by id", id, frameAt(left->Right - 200, left->Top + 80, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = place(c.window, c.target);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, frameText(c.target) + "\n");
        EXPECT_EQ(frameOf(w), c.target);
        // Shown where it is: a listed row with that frame (Wayfire leaves it off-screen).
        if (desktop().differs(contract::Difference::StaysOnItsMonitor)) continue;
        const nlohmann::json rows = list();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const nlohmann::json& j) { return j.at("id") == id; });
        ASSERT_NE(row, rows.end()) << "listed";
        EXPECT_EQ(row->at("x"), c.target.Left);
        EXPECT_EQ(row->at("y"), c.target.Top);
    }
}

} // namespace
