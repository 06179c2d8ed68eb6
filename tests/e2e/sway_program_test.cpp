// SPDX-License-Identifier: MIT
// sway_program_test.cpp: the real program in a headless sway, driven by typed keys only.
//
// The program runs as the user starts it, with TOLVARINSKETTA_BACKEND=sway; every input
// reaches it through sway's virtual-keyboard protocol (wtype), as a keyboard's would (a
// headless sway has no pointer). What happens is read from sway's tree by the test desktop,
// never through the backend. Focus moves along the form's tab order: Breite, Hoehe, anpassen,
// annullieren, spezifiziert, Fensterliste, auffrischen, Vorbringen, Auffrisch.
#include "tests/support/program_run.h"
#include "tests/support/sway_desktop.h"
#include "tests/support/winsys_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using swaytest::Kind;
using swaytest::Seen;
using swaytest::SwayDesktop;
using testsupport::show;
using winsys::Rect;

namespace {

using Clock = std::chrono::steady_clock;

// The program under test, its standard error kept in a file.
class Program {
public:
    Program() {
        char name[] = "/tmp/tolv-sway-program-XXXXXX";
        const int log = ::mkstemp(name);
        log_ = name;
        pid_ = testsupport::startProgram(PROGRAM_PATH, {}, [log] {
            ::setenv("TOLVARINSKETTA_BACKEND", "sway", 1);
            ::unsetenv("QT_QPA_PLATFORM");
            return ::dup2(log, STDERR_FILENO) == STDERR_FILENO;
        });
        ::close(log);
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::unlink(log_.c_str());
    }
    pid_t pid() const { return pid_; }
    // Its exit status once it has ended within timeoutMs; -1 while it runs.
    int ended(int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() >= deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::string errors() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string log_;
};

// One wtype call; the pause first lets sway hand the new virtual keyboard to the focused
// window before its first key, or that key is lost.
void keys(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-s", "200"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = testsupport::startProgram("wtype", all);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wtype failed";
}

std::vector<std::string> tabs(int n, bool back = false) {
    std::vector<std::string> out;
    if (back) out = {"-M", "shift"};
    for (int i = 0; i < n; ++i) {
        out.push_back("-k");
        out.push_back("Tab");
    }
    if (back) out.insert(out.end(), {"-m", "shift"});
    return out;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kSpace = {"-k", "space"};

class SwayProgram : public ::testing::Test {
protected:
    // The program's window of this title, once sway shows it.
    std::int64_t windowOf(const Program& p, const std::string& title, bool focused = true) {
        std::int64_t found = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        while (found == 0 && Clock::now() < deadline) {
            for (const Seen& s : desktop.all())
                if (s.pid == p.pid() && s.title == title && (!focused || s.focused))
                    found = s.conId;
            if (found == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return found;
    }
    bool frameBecomes(std::int64_t con, const Rect& r) {
        return desktop.waitFor(con, [&](const auto& s) { return s && s->outer == r; });
    }
    Rect frame(std::int64_t con) {
        const auto s = desktop.seen(con);
        return s ? s->outer : Rect{-1, -1, -1, -1};
    }

    SwayDesktop desktop;
};

TEST_F(SwayProgram, TheRoadOfAResizeByKeyboard) {
    const std::int64_t tiled =
        desktop.make(Kind::Wayland, "e2e native", "org.example.Target", std::nullopt);
    const Rect xFrame{700, 100, 1100, 400};
    const std::int64_t x = desktop.make(Kind::XWayland, "e2e x", "XTarget", xFrame);

    Program program;
    const std::int64_t main = windowOf(program, "Tolvarinsketta Ver. 0.2");
    ASSERT_NE(main, 0) << "the main window did not appear\n" << program.errors();
    // The list, top first, without the utility itself: "e2e x", "e2e native".

    // Select the top entry, then 640 x 480: the XWayland window keeps its corner.
    keys(tabs(5) + std::vector<std::string>{"-k", "Home"});
    keys(tabs(5, true) + std::vector<std::string>{"640", "-k", "Tab", "480", "-k", "Tab"} + kSpace);
    EXPECT_TRUE(frameBecomes(x, {700, 100, 1340, 580})) << show(frame(x));

    // 元に戻す.
    keys(tabs(1) + kSpace);
    EXPECT_TRUE(frameBecomes(x, xFrame)) << show(frame(x));

    // "640 " is no integer: the error box, and nothing moves. Return closes it.
    keys(tabs(3, true) + std::vector<std::string>{"640 "} + tabs(2) + kSpace);
    const std::int64_t box = windowOf(program, "Tolvarinsketta");
    ASSERT_NE(box, 0) << "no error box for '640 '";
    EXPECT_EQ(frame(x), xFrame);
    keys({"-k", "Return"});
    EXPECT_TRUE(desktop.waitFor(box, [](const auto& s) { return !s; })) << "the box stayed";
    ASSERT_TRUE(desktop.waitFor(main, [](const auto& s) { return s && s->focused; }));

    // The tiled window (last entry), with 実行時に手前に出す checked: it floats at its corner
    // with exactly 800 x 600, and is raised (focused).
    const Rect before = frame(tiled);
    keys(tabs(3) + std::vector<std::string>{"-k", "End"} + tabs(2) + kSpace);
    keys(tabs(7, true) + std::vector<std::string>{"800", "-k", "Tab", "600", "-k", "Tab"} + kSpace);
    const Rect asked{before.Left, before.Top, before.Left + 800, before.Top + 600};
    EXPECT_TRUE(frameBecomes(tiled, asked)) << show(frame(tiled));
    EXPECT_TRUE(desktop.waitFor(tiled, [](const auto& s) {
        return s && s->floating && s->focused;
    })) << "not raised";

    // A window that goes between the list and the click: nothing moves, nothing breaks.
    ASSERT_TRUE(desktop.run(SwayDesktop::con(main) + "focus"));
    keys(tabs(3) + std::vector<std::string>{"-k", "Home"}); // "e2e x" selected
    desktop.destroy(x);
    keys(tabs(5, true) + std::vector<std::string>{"500", "-k", "Tab", "400", "-k", "Tab"} + kSpace);

    // Still at work: a new window, リスト更新, select it, resize it. Keys are taken in order,
    // so once it has its size the click on the vanished window is done too.
    const Rect newFrame{300, 650, 600, 850};
    const std::int64_t fresh =
        desktop.make(Kind::Wayland, "e2e fresh", "org.example.Fresh", newFrame);
    ASSERT_TRUE(desktop.run(SwayDesktop::con(main) + "focus"));
    ASSERT_TRUE(desktop.waitFor(main, [](const auto& s) { return s && s->focused; }));
    keys(tabs(4) + kSpace + tabs(1, true) + std::vector<std::string>{"-k", "Home"});
    keys(tabs(5, true) + std::vector<std::string>{"450", "-k", "Tab", "250", "-k", "Tab"} + kSpace);
    EXPECT_TRUE(frameBecomes(fresh, {300, 650, 750, 900})) << show(frame(fresh));
    EXPECT_EQ(frame(tiled), asked)
        << "a window other than the one clicked moved: " << show(frame(tiled));
    EXPECT_EQ(program.ended(0), -1) << program.errors();
}

// Run in a session of its own: ends it.
TEST_F(SwayProgram, SwayQuittingEndsTheProgramWithAMessageAndStatusOne) {
    Program program;
    ASSERT_NE(windowOf(program, "Tolvarinsketta Ver. 0.2"), 0) << program.errors();
    const char* state = std::getenv("SWAY_SESSION_STATE");
    ASSERT_TRUE(state);
    std::ifstream pidFile(std::string(state) + "/sway.pid");
    pid_t sway = 0;
    ASSERT_TRUE(pidFile >> sway);
    ASSERT_EQ(::kill(sway, SIGTERM), 0);
    const int status = program.ended(60000);
    EXPECT_EQ(status, 1) << program.errors();
    EXPECT_FALSE(program.errors().empty()) << "it ended without a word";
}

} // namespace
