// SPDX-License-Identifier: MIT
// cli_desktop_test.cpp: the real tolvarinsketta-cli over a real window system, with the
// windows a contract fixture makes: its list equals the form's rows, its resizes are exact by
// title and by id, its raise puts a window on top, and its failures give their statuses.
//
// Linked with one contract fixture; the test installs the fixture's backend in-process to
// read the form's rows and each window's id, and runs the program as another process, which
// chooses its backend as the program does (TOLVARINSKETTA_BACKEND, set by CTest).
#include "tests/contract/desktop_test.h"
#include "tests/support/headless_form.h"
#include "tests/support/program_run.h"
#include "tests/support/winsys_probe.h"
#include "text/utf8.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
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

// Runs the program with these arguments, both its outputs read to their ends.
Result runCli(const std::vector<std::string>& args) {
    using testsupport::ProgramRun;
    ProgramRun run(CLI_PATH, {.arguments = args,
                              .out = ProgramRun::Output::kept,
                              .err = ProgramRun::Output::kept,
                              .inChild = {}});
    run.endsWithin(std::chrono::seconds(60));
    Result r;
    r.out = run.printed();
    r.err = run.said();
    const int status = run.status();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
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

} // namespace
