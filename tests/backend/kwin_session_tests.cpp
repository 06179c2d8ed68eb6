// SPDX-License-Identifier: MIT
// kwin_session_tests.cpp: the KWin backend against hostile titles, forged answers and a KWin that
// stops or quits, in a headless KWin session (tools/kwin-session).
#include "tests/support/escape.h"
#include "tests/support/headless_form.h"
#include "tests/support/helper_process.h"
#include "tests/support/kwin_probe.h"

#include "winsys/kwin/kwin_backend.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using winsys::Handle;
using winsys::Rect;
using winsys::kwin::KWinBackend;

namespace {

// Tests run inside a headless KWin session and drive the KWin backend and its Scripting layer
// through winsys calls, checking each result against kwintest::Probe, which reports KWin's own
// view of the windows. One backend is installed for the whole suite and removed at its end, and
// Windows starts Wayland and X11 helper clients whose windows the tests act on. The cases cover
// hostile titles, private and short-lived script files, forged D-Bus answers, scripts that never
// answer, signals during a run, input and output text, and a KWin paused with SIGSTOP. kwinPid
// reads the session's KWin pid from KWIN_SESSION_PID and gives 0 when it is unset.
pid_t kwinPid() {
    const char* pid = std::getenv("KWIN_SESSION_PID");
    return pid ? static_cast<pid_t>(std::atoi(pid)) : 0;
}

// The backend installed, patient with a loaded machine.
KWinBackend& installBackend(int scriptMs = 5000) {
    std::string error;
    auto opened = KWinBackend::open(&error);
    // A failed open throws with the backend's message, so SetUpTestSuite fails with the reason
    // instead of running the tests without a backend.
    if (!opened) throw std::runtime_error(error);
    opened->setTimeouts(scriptMs, 5000);
    // install takes ownership and hands back a base reference; the cast is valid because the
    // object it now owns is the KWinBackend just opened.
    return static_cast<KWinBackend&>(winsys::install(std::move(opened)));
}

using testsupport::listedTitles;

// Test windows of both kinds, each found in KWin by a unique caption before it gets its own.
class Windows {
public:
    Windows() : wayland_(WAYLAND_TESTWINDOW_PATH), x11_(TESTCLIENT_PATH) {}

    // kwinId is KWin's id for the window, used by the probe and handleFor; client is the helper's
    // own id, used in the helper's commands.
    struct Made {
        std::string kwinId;
        bool x11;
        std::string client;
    };
    // Creates the window under a unique mark caption, waits until KWin reports a window with that
    // caption, then retitles it, so the window is found even when the wanted title is hostile or
    // shared with another window.
    Made make(bool x11, const std::string& title, int w = 300, int h = 200) {
        const std::string mark = "session mark " + std::to_string(++made_);
        Made m{"", x11, ""};
        testsupport::HelperProcess& helper = x11 ? x11_ : wayland_;
        // The first field of the helper's create reply is its client id.
        m.client = std::to_string(helper
                                      .ok("create name=" + testsupport::escape(mark) +
                                          " class=Hostile w=" + std::to_string(w) +
                                          " h=" + std::to_string(h))
                                      .at(0));
        if (x11) x11_.ok("settle");
        std::optional<kwintest::Probe::Facts> f;
        // Throws when KWin never shows the marked window, which ends the calling test.
        if (!kwintest::Probe::waitFor([&] { return (f = probe.byCaption(mark)).has_value(); }))
            throw std::runtime_error("KWin never managed " + mark);
        m.kwinId = f->id;
        helper.ok("retitle " + m.client + " " + testsupport::escape(title));
        // The result of this wait is ignored: if the caption never changes, make still returns and
        // the test's own checks on the caption catch it.
        kwintest::Probe::waitFor([&] {
            f = probe.byId(m.kwinId);
            return f && f->caption != mark;
        });
        return m;
    }
    void destroy(const Made& m) {
        (m.x11 ? x11_ : wayland_).ok("destroy " + m.client);
        // Waits until KWin no longer lists the id, so later windows and listings do not meet this
        // one.
        kwintest::Probe::waitFor([&] { return !probe.byId(m.kwinId); });
    }

    kwintest::Probe probe;

private:
    testsupport::HelperProcess wayland_;
    testsupport::HelperProcess x11_;
    // Counts windows made by this instance, so each mark differs from every earlier one of the
    // same Windows.
    int made_ = 0;
};

// Titles that would end a string literal, a comment, an array or a statement in a script
// they were spliced into, and try to act on the windows from there.
const std::vector<std::string> kHostileTitles = {
    "double \" quote",
    "single ' quote",
    "back\\slash \\\" \\' \\\\",
    "comment */ workspace.activeClient.minimized = true; /*",
    "\"); workspace.activeClient.minimized = true; (\"",
    "'); workspace.activeClient.closeWindow(); ('",
    "]}); answer([]); ({[",
    "; workspace.activeClient.frameGeometry = {x: 0, y: 0, width: 10, height: 10};",
    "line one\n\"); workspace.activeClient.minimized = true; //\nline three",
    "\\u0022); workspace.activeClient.minimized = true; (\\u0022",
    "</script><b>markup</b> %s %n $(id) `id`",
};

class KWinSession : public ::testing::Test {
protected:
    // One backend serves every test in the suite.
    static void SetUpTestSuite() { backend_ = &installBackend(); }
    static void TearDownTestSuite() {
        // Installing nullptr removes the backend before the suite ends.
        winsys::install(nullptr);
        backend_ = nullptr;
    }
    static KWinBackend* backend_;
};
KWinBackend* KWinSession::backend_ = nullptr;

TEST_F(KWinSession, HostileTitlesAreListedFoundAndResizedAsPlainText) {
    Windows windows;
    struct Entry {
        Windows::Made made;
        std::string caption; // as KWin has it: the title, for Wayland with line breaks as spaces
        Rect frame;
    };
    std::vector<Entry> entries;
    // Every hostile title is tried once as a Wayland window and once as an X11 window.
    for (bool x11 : {false, true}) {
        for (const std::string& hostile : kHostileTitles) {
            // One title per window: twins are another check.
            const std::string title = (x11 ? "x11 " : "wayland ") + hostile;
            Entry e{windows.make(x11, title), "", {}};
            const auto f = windows.probe.byId(e.made.kwinId);
            ASSERT_TRUE(f);
            // For Wayland the expected caption is the one KWin reports, because FindWindowA and
            // the listing must match it byte for byte.
            e.caption = x11 ? title : f->caption;
            e.frame = f->frame;
            entries.push_back(e);
        }
    }

    const auto titles = listedTitles();
    int step = 0;
    for (const Entry& e : entries) {
        SCOPED_TRACE((e.made.x11 ? "x11: " : "wayland: ") + e.caption);
        // Exactly once: a title that split or duplicated an entry would count differently.
        EXPECT_EQ(std::count(titles.begin(), titles.end(), e.caption), 1) << "listed once";
        const Handle h = winsys::FindWindowA(nullptr, e.caption.c_str());
        EXPECT_EQ(h, backend_->handleFor(e.made.kwinId)) << "found by its title";
        // Each window gets its own size, so a resize that landed on another window shows as a
        // mismatch; the third entry, with step 2, wants a frame 335 wide and 224 high.
        const Rect want{e.frame.Left, e.frame.Top, e.frame.Left + 333 + step,
                        e.frame.Top + 222 + step};
        ++step;
        EXPECT_TRUE(winsys::MoveWindow(h, want.Left, want.Top, want.Right - want.Left,
                                       want.Bottom - want.Top, true));
        const auto after = windows.probe.byId(e.made.kwinId);
        ASSERT_TRUE(after) << "the window is still there";
        EXPECT_EQ(after->frame, want) << "resized exactly";
        EXPECT_FALSE(after->minimized);
    }
    // Nothing the titles ask for happened to any of them.
    for (const Entry& e : entries) {
        const auto f = windows.probe.byId(e.made.kwinId);
        ASSERT_TRUE(f) << e.caption << ": closed";
        EXPECT_FALSE(f->minimized) << e.caption;
        // Every window was made 300 wide and resized to at least 333, so a title that had set a 10
        // by 10 frame fails here.
        EXPECT_GT(f->frame.Right - f->frame.Left, 300) << e.caption;
    }
    for (const Entry& e : entries)
        windows.destroy(e.made);
}

// Watches XDG_RUNTIME_DIR on a thread of its own for the backend's script files.
class ScriptFileWatch {
public:
    ScriptFileWatch() : dir_(std::getenv("XDG_RUNTIME_DIR")) {
        // Polls every 100 microseconds, because each script file may exist only briefly.
        thread_ = std::thread([this] {
            while (!stop_) {
                look();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    ~ScriptFileWatch() { finish(); }
    void finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::mutex lock;
    std::set<std::string> seen;
    std::set<unsigned> modes;
    std::set<unsigned> owners;
    // Text is added only the first time a name is seen, so it holds what was read at that first
    // look.
    std::string contents; // of every file read while it existed

    std::vector<std::string> leftOver() {
        std::vector<std::string> out;
        forEachScript([&](const std::string& name) { out.push_back(name); });
        return out;
    }

private:
    template <typename F> void forEachScript(F f) {
        DIR* d = opendir(dir_.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.rfind("tolvarinsketta-", 0) == 0) f(name);
        }
        closedir(d);
    }
    void look() {
        forEachScript([&](const std::string& name) {
            const std::string path = dir_ + "/" + name;
            struct stat st {};
            // lstat records the entry itself, so a symlink is reported with its own mode and
            // owner, not its target's.
            if (lstat(path.c_str(), &st) != 0) return;
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            std::lock_guard<std::mutex> hold(lock);
            if (seen.insert(name).second) contents += text.str();
            // Keeps all permission bits, setuid, setgid and sticky included, so any of them makes
            // the set differ from 0600.
            modes.insert(st.st_mode & 07777);
            owners.insert(st.st_uid);
        });
    }

    std::string dir_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(KWinSession, ScriptFilesArePrivateHoldNoTitleAndAreRemovedAfterUse) {
    Windows windows;
    const std::string title = "\"); workspace.activeClient.minimized = true; (\" secret-title";
    const auto made = windows.make(false, title);
    const Handle h = backend_->handleFor(made.kwinId);
    // The watch starts after the window exists, so the files it sees come from the loop below.
    ScriptFileWatch watch;
    for (int i = 0; i < 30; ++i) {
        listedTitles();
        // Widths alternate between 300 and 301, so each move asks for a frame other than the
        // current one.
        winsys::MoveWindow(h, 50, 60, 300 + i % 2, 200, true);
        winsys::BringWindowToTop(h);
    }
    // The thread is joined before the lock is taken, so the sets no longer change while they are
    // checked.
    watch.finish();
    std::lock_guard<std::mutex> hold(watch.lock);
    ASSERT_FALSE(watch.seen.empty()) << "no script file seen at all";
    EXPECT_EQ(watch.modes, (std::set<unsigned>{0600}));
    EXPECT_EQ(watch.owners, (std::set<unsigned>{static_cast<unsigned>(getuid())}));
    EXPECT_EQ(watch.contents.find("secret-title"), std::string::npos)
        << "a title was written into a script";
    // Read after all calls have returned: any file still present was left behind.
    EXPECT_EQ(watch.leftOver(), std::vector<std::string>{}) << "script files left behind";
    windows.destroy(made);
}

TEST_F(KWinSession, AnswersFromAnyoneButKWinAreRefused) {
    std::string error;
    auto scripting = winsys::kwin::Scripting::open(&error);
    ASSERT_TRUE(scripting) << error;
    // Another connection of the session pretends to be a script answering.
    std::atomic<bool> done{false};
    std::string refusal;
    std::thread forger([&] {
        sd_bus* bus = nullptr;
        if (sd_bus_open_user(&bus) >= 0) {
            sd_bus_error e = SD_BUS_ERROR_NULL;
            // The forged Answer goes to the same service and object a real script would answer on,
            // with the reply fields of an answer.
            sd_bus_call_method(bus, scripting->service().c_str(), "/org/tolvarinsketta/KWin",
                               "org.tolvarinsketta.KWin", "Answer", &e, nullptr, "s",
                               "{\"token\": \"00000000000000000000000000000001\", \"value\": []}");
            // sd-bus sets a name only on error; "accepted" marks a call that went through.
            refusal = e.name ? e.name : "accepted";
            sd_bus_error_free(&e);
            sd_bus_flush_close_unref(bus);
        }
        done = true;
    });
    // The forged call arrives while the utility waits for a script of its own, as a real
    // forger's would.
    const auto silent = [](const winsys::kwin::Json&) { return false; };
    // Keeps running silent scripts with a 200 ms bound until the forger finishes, so its call
    // arrives while a run is waiting.
    kwintest::Probe::waitFor([&] {
        scripting->run("/* says nothing */", winsys::kwin::Json::object(), silent, 200);
        return done.load();
    });
    forger.join();
    EXPECT_EQ(refusal, SD_BUS_ERROR_ACCESS_DENIED);
    // The refusal must have been counted exactly once.
    EXPECT_EQ(scripting->refused(), 1u);

    // KWin's own answers still come through.
    bool answered = false;
    // The input n is 41, so a script that reads it as data answers 42.
    EXPECT_TRUE(scripting->run(
        "answer(input.n + 1);", winsys::kwin::Json{{"n", 41}},
        [&](const winsys::kwin::Json& v) { return answered = v == 42; }, 5000));
    EXPECT_TRUE(answered);
}

TEST_F(KWinSession, ScriptsThatNeverAnswerEndInTheirBound) {
    std::string error;
    auto scripting = winsys::kwin::Scripting::open(&error);
    ASSERT_TRUE(scripting) << error;
    int answers = 0;
    // Returns true only after more than 100 answers, so a run never ends early through an answer,
    // and answers stays 0 unless a script answered.
    const auto count = [&](const winsys::kwin::Json&) { return ++answers > 100; };
    const auto none = winsys::kwin::Json::object();
    EXPECT_FALSE(scripting->run("/* says nothing */", none, count, 300));
    // A script that does not parse also ends in its bound instead of hanging.
    EXPECT_FALSE(scripting->run("this is not JavaScript (", none, count, 300));
    EXPECT_EQ(answers, 0);
    // Timeouts alone do not mark KWin as gone.
    EXPECT_FALSE(scripting->gone());
    EXPECT_TRUE(scripting->run(
        "answer(true);", none, [](const winsys::kwin::Json&) { return true; }, 5000))
        << "the next script runs as usual";
}

// The script file of the process pid in the runtime directory, without ".js"; empty for none.
std::string scriptFileOf(pid_t pid) {
    const std::string prefix = "tolvarinsketta-" + std::to_string(pid) + "-";
    std::string found;
    if (DIR* d = ::opendir(std::getenv("XDG_RUNTIME_DIR"))) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            // Only names with the pid prefix ending in ".js" count; with several matches the last
            // one read wins.
            if (name.rfind(prefix, 0) == 0 && name.size() > 3 &&
                name.compare(name.size() - 3, 3, ".js") == 0)
                found = name.substr(0, name.size() - 3);
        }
        ::closedir(d);
    }
    return found;
}

// Whether KWin has the script of that name loaded.
bool kwinHasLoaded(const std::string& name) {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return false;
    sd_bus_message* reply = nullptr;
    int loaded = 0;
    // When the call fails, loaded stays 0 and the script is reported as not loaded.
    if (sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                           "isScriptLoaded", nullptr, &reply, "s", name.c_str()) >= 0)
        sd_bus_message_read(reply, "b", &loaded);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return loaded != 0;
}

// A program interrupted while KWin has its script loaded leaves no script file behind, and ends
// by the signal as it would have.
TEST_F(KWinSession, AnInterruptedRunLeavesNoScriptFileBehind) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        // The child runs the script so the signal reaches a process that is waiting inside run,
        // not this test.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As a program started from a terminal has them, whatever this test inherited (a
            // shell's background job ignores SIGINT).
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            // Default handlers mean that any handling seen below is the backend's own.
            for (const int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            std::string error;
            auto scripting = winsys::kwin::Scripting::open(&error);
            // A ten-minute bound keeps the child waiting until it is signalled.
            if (scripting)
                scripting->run(
                    "/* says nothing */", winsys::kwin::Json::object(),
                    [](const winsys::kwin::Json&) { return false; }, 600000);
            ::_exit(3);
        }
        std::string name;
        // Waits until the file exists and KWin reports the script loaded, so the signal arrives in
        // the state under test.
        const bool loaded = kwintest::Probe::waitFor([&] {
            name = scriptFileOf(child);
            return !name.empty() && kwinHasLoaded(name);
        });
        ::kill(child, signal);
        int status = 0;
        // The child is reaped before the loaded check, so a failed assertion does not leave it
        // running.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(loaded) << "the child's script never was loaded";
        // After cleaning up, the child must still end by the same signal, not by a normal exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "ended with status " << status;
        EXPECT_EQ(scriptFileOf(child), "") << "the script file is still there";
        // KWin still holds the script it read; unloaded, so the session stays clean.
        if (kwinHasLoaded(name)) {
            sd_bus* bus = nullptr;
            if (sd_bus_open_user(&bus) >= 0) {
                sd_bus_call_method(bus, "org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                   "unloadScript", nullptr, nullptr, "s", name.c_str());
                sd_bus_flush_close_unref(bus);
            }
        }
    }
}

// Input reaches a script as data whatever it holds, and strings come back as valid UTF-8.
TEST_F(KWinSession, ScriptInputIsDataAndAnswersAreValidText) {
    std::string error;
    auto scripting = winsys::kwin::Scripting::open(&error);
    ASSERT_TRUE(scripting) << error;
    // Mixes text that would end a literal or comment if spliced into code with the invalid byte
    // 0xFF.
    const std::string breakOut = "1); answer(2); (\"\\u0022 \xE2\x80\xA8 */ \xF0\x9F\x98\x80 \xFF";
    winsys::kwin::Json got;
    ASSERT_TRUE(scripting->run(
        "answer([typeof input.s, input.s]);", winsys::kwin::Json{{"s", breakOut}},
        [&](const winsys::kwin::Json& v) {
            got = v;
            return true;
        },
        5000));
    // Anything but a two-element array means the script did not run as written.
    ASSERT_TRUE(got.is_array() && got.size() == 2) << got.dump();
    // typeof shows the input reached the script as a string, not as code.
    EXPECT_EQ(got[0], "string");
    // The byte that is not UTF-8 went in as U+FFFD.
    EXPECT_EQ(got[1], "1); answer(2); (\"\\u0022 \xE2\x80\xA8 */ \xF0\x9F\x98\x80 \xEF\xBF\xBD");

    // A lone surrogate, which JavaScript strings may hold, arrives as U+FFFD; a pair whole.
    std::string text;
    // The script's string holds a lone high surrogate, a lone low one, a whole pair, and a final
    // lone high surrogate from fromCharCode.
    ASSERT_TRUE(scripting->run(
        "answer(\"a\\uD800b\\uDC00c\\uD83D\\uDE00\" + String.fromCharCode(0xDBFF));",
        winsys::kwin::Json::object(),
        [&](const winsys::kwin::Json& v) {
            if (v.is_string()) text = v.get<std::string>();
            return v.is_string();
        },
        5000));
    EXPECT_EQ(text, "a\xEF\xBF\xBD"
                    "b\xEF\xBF\xBD"
                    "c\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST_F(KWinSession, AStoppedKWinGivesAnEmptyListAndThenServesAgain) {
    ASSERT_NE(kwinPid(), 0) << "not inside tools/kwin-session";
    Windows windows;
    const auto made = windows.make(false, "still here after the pause");
    // Short bounds make calls to the paused KWin fail within a second.
    backend_->setTimeouts(1000, 1000);
    // SIGSTOP freezes KWin, so every script run from here gets no answer.
    ASSERT_TRUE(kill(kwinPid(), SIGSTOP) == 0);
    const bool listedWhileStopped = !listedTitles().empty();
    const Handle h = backend_->handleFor(made.kwinId);
    const bool movedWhileStopped = winsys::MoveWindow(h, 10, 10, 320, 240, true);
    // KWin resumes before any check, so a failing expectation still leaves the session running for
    // later tests.
    kill(kwinPid(), SIGCONT);
    backend_->setTimeouts(5000, 5000);
    EXPECT_FALSE(listedWhileStopped) << "a refresh without an answer lists nothing";
    EXPECT_FALSE(movedWhileStopped);
    EXPECT_FALSE(backend_->gone()) << "a KWin that does not answer for a while is not gone";

    std::vector<std::string> titles;
    // Polls until the window is listed once again, since the first refreshes after the pause may
    // still come back empty or stale.
    kwintest::Probe::waitFor([&] {
        titles = listedTitles();
        return std::count(titles.begin(), titles.end(), "still here after the pause") == 1;
    });
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "still here after the pause"), 1);
    windows.destroy(made);
}

} // namespace
