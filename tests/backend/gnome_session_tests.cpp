// SPDX-License-Identifier: MIT
// gnome_session_tests.cpp: the GNOME backend and its extension against hostile titles, windows
// that are gone or covered, callers that ask for more than the three calls or for what the
// extension refuses (the shell's own windows, frames beyond X11's range), resizes that overlap,
// failures inside the shell, callers in a sandbox, a program that holds names of the utility's,
// and a shell without the extension (tools/gnome-session; each suite in a session of its own, as
// the CTest entries say).
#include "tests/support/escape.h"
#include "tests/support/gnome_probe.h"
#include "tests/support/headless_form.h"
#include "tests/support/helper_process.h"
#include "tests/support/program_run.h"

#include "app/backend_choice.h"
#include "winsys/gnome/gnome_backend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using winsys::Handle;
using winsys::Rect;
using winsys::gnome::GnomeBackend;

namespace {

GnomeBackend& installBackend(int settleMs = 5000) {
    std::string error;
    auto opened = GnomeBackend::open(&error);
    if (!opened) throw std::runtime_error(error);
    opened->setTimeouts(5000, settleMs);
    return static_cast<GnomeBackend&>(winsys::install(std::move(opened)));
}

Rect frameAt(int x, int y, int w, int h) {
    return {x, y, x + w, y + h};
}

// Calls to the extension straight over the bus, several in flight on one connection (so the
// bus keeps their order), each answer read as a value or as the error's name. They go to the
// shell's unique name, after asking for the utility's client name as its programs do.
class ShellCalls {
public:
    ShellCalls() {
        if (sd_bus_open_user(&bus_) < 0) throw std::runtime_error("no session bus");
        if (sd_bus_request_name(bus_, winsys::gnome::kClientName, SD_BUS_NAME_QUEUE) < 0)
            throw std::runtime_error("the bus refused the client name");
        sd_bus_message* reply = nullptr;
        const char* owner = nullptr;
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner", nullptr, &reply, "s",
                               winsys::gnome::kShellName) >= 0 &&
            sd_bus_message_read(reply, "s", &owner) >= 0 && owner)
            shell_ = owner;
        sd_bus_message_unref(reply);
        if (shell_.empty()) throw std::runtime_error("the shell is not on the bus");
    }
    ~ShellCalls() {
        for (auto& [call, slot] : slots_)
            sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(bus_);
    }
    ShellCalls(const ShellCalls&) = delete;
    ShellCalls& operator=(const ShellCalls&) = delete;

    struct Answer {
        std::string error; // the D-Bus error's name; empty for a value
        nlohmann::json value;
    };

    int moveResize(std::uint64_t id, int x, int y, int width, int height, unsigned boundMs,
                   int timeoutMs) {
        return start("MoveResize", timeoutMs, [&](sd_bus_message* m) {
            return sd_bus_message_append(m, "tiiiiu", id, x, y, width, height, boundMs);
        });
    }
    int activate(std::uint64_t id) {
        return start("Activate", 5000,
                     [&](sd_bus_message* m) { return sd_bus_message_append(m, "t", id); });
    }
    int list() {
        return start("List", 5000, [](sd_bus_message*) { return 0; });
    }
    // Waits for that call's answer (its own timeout bounds the wait).
    Answer answer(int call) {
        while (!answers_.count(call)) {
            const int r = sd_bus_process(bus_, nullptr);
            if (r < 0) throw std::runtime_error("the session bus broke");
            if (r == 0) sd_bus_wait(bus_, 100 * 1000);
        }
        return answers_.at(call);
    }

private:
    template <typename Append> int start(const char* member, int timeoutMs, Append append) {
        sd_bus_message* m = nullptr;
        if (sd_bus_message_new_method_call(bus_, &m, shell_.c_str(), winsys::gnome::kObjectPath,
                                           winsys::gnome::kInterface, member) < 0 ||
            append(m) < 0)
            throw std::runtime_error("cannot make the call");
        const int call = ++calls_;
        sd_bus_slot* slot = nullptr;
        const int r = sd_bus_call_async(bus_, &slot, m, &ShellCalls::done, this,
                                        static_cast<std::uint64_t>(timeoutMs) * 1000);
        sd_bus_message_unref(m);
        if (r < 0) throw std::runtime_error("cannot send the call");
        slots_[call] = slot;
        bySlot_[slot] = call;
        return call;
    }
    static int done(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* calls = static_cast<ShellCalls*>(self);
        const int call = calls->bySlot_.at(sd_bus_get_current_slot(sd_bus_message_get_bus(m)));
        Answer a;
        if (const sd_bus_error* e = sd_bus_message_get_error(m)) {
            a.error = e->name ? e->name : "?";
        } else {
            const char* text = nullptr;
            if (sd_bus_message_read(m, "s", &text) >= 0 && text)
                a.value = nlohmann::json::parse(text, nullptr, false);
        }
        calls->answers_[call] = std::move(a);
        return 0;
    }

    sd_bus* bus_ = nullptr;
    std::string shell_;
    int calls_ = 0;
    std::map<int, sd_bus_slot*> slots_;
    std::map<sd_bus_slot*, int> bySlot_;
    std::map<int, Answer> answers_;
};

constexpr char kNoReply[] = "org.freedesktop.DBus.Error.NoReply";

// Test windows of both kinds, each found in the shell by a unique title before it gets its
// own, and placed where asked.
class Windows {
public:
    Windows() : wayland_(WAYLAND_TESTWINDOW_PATH), x11_(TESTCLIENT_PATH) {}

    struct Made {
        std::string id; // mutter's
        testsupport::HelperProcess* helper;
        bool x11;
        std::string client;
    };
    // ownProgram: a Wayland window of a helper process of its own, not the shared one.
    // x11Options: more of testclient's create keys (min=WxH, say).
    Made make(bool x11, const std::string& title, const Rect& frame, bool ownProgram = false,
              const std::string& x11Options = "") {
        const std::string mark = "session mark " + std::to_string(++made_);
        testsupport::HelperProcess* helper = x11 ? &x11_ : &wayland_;
        if (ownProgram && !x11)
            helper = own_.emplace_back(
                             std::make_unique<testsupport::HelperProcess>(WAYLAND_TESTWINDOW_PATH))
                         .get();
        Made m{"", helper, x11, ""};
        // Both test-window programs take the same create; the Wayland one ignores X11's keys.
        m.client = std::to_string(helper
                                      ->ok("create name=" + testsupport::escape(mark) +
                                           (x11 ? " class=Session w=300 h=200 " + x11Options
                                                : " class=org.example.Session w=300 h=200"))
                                      .at(0));
        std::optional<gnometest::Probe::Facts> f;
        if (!gnometest::Probe::waitFor([&] { return (f = probe.byTitle(mark)).has_value(); }))
            throw std::runtime_error("the shell never managed " + mark);
        m.id = f->id;
        helper->ok("retitle " + m.client + " " + testsupport::escape(title));
        // Asked again until it holds: mutter places a new window once it is first shown.
        int tries = 0, held = 0;
        if (!gnometest::Probe::waitFor([&] {
                if (held == 0 && tries++ % 25 == 0) {
                    probe.setFrame(m.id, frame);
                    probe.raise(m.id);
                }
                f = probe.byId(m.id);
                held = f && f->frame == frame && f->title != mark && f->top ? held + 1 : 0;
                return held >= 10;
            }))
            throw std::runtime_error("the shell never placed " + mark);
        return m;
    }
    // An XWayland window of the given _NET_WM_WINDOW_TYPE (dock, desktop), left where the
    // shell puts it.
    Made makeTyped(const std::string& title, const std::string& type) {
        Made m{"", &x11_, true, ""};
        m.client = std::to_string(x11_.ok("create name=" + testsupport::escape(title) +
                                          " type=" + type + " x=200 y=300 w=300 h=40")
                                      .at(0));
        std::optional<gnometest::Probe::Facts> f;
        if (!gnometest::Probe::waitFor([&] { return (f = probe.byTitle(title)).has_value(); }))
            throw std::runtime_error("the shell never managed " + title);
        m.id = f->id;
        return m;
    }
    void destroy(const Made& m) {
        m.helper->ok("destroy " + m.client);
        gnometest::Probe::waitFor([&] { return !probe.byId(m.id); });
    }

    gnometest::Probe probe;

private:
    testsupport::HelperProcess wayland_, x11_;
    std::vector<std::unique_ptr<testsupport::HelperProcess>> own_;
    int made_ = 0;
};

// --- with the extension ---------------------------------------------------------------------

class GnomeExtension : public ::testing::Test {
protected:
    static void SetUpTestSuite() { backend_ = &installBackend(); }
    static void TearDownTestSuite() { winsys::install(nullptr); }
    static GnomeBackend* backend_;
    Windows windows;
};
GnomeBackend* GnomeExtension::backend_ = nullptr;

// Titles that would end a JSON string, a D-Bus signature, a script or markup if any layer
// spliced them into text instead of carrying them as data.
TEST_F(GnomeExtension, HostileTitlesAreListedAsTheyAre) {
    const char* hostile[] = {
        "\"}, {\"id\": \"1\", \"title\": \"forged", "'); global.context.unsafe_mode = true; ('",
        "`${global.display}` \\\\ \\u0041 \\",      "</method></interface><interface name=\"x\">",
        "a\xE2\x80\xA8line\xE2\x80\xA9separators",
    };
    for (bool x11 : {false, true}) {
        for (const char* title : hostile) {
            SCOPED_TRACE(std::string(x11 ? "xwayland " : "wayland ") + title);
            const auto made = windows.make(x11, title, frameAt(200, 150, 300, 200));
            const auto listed = testsupport::listedTitles();
            EXPECT_NE(std::find(listed.begin(), listed.end(), title), listed.end());
            EXPECT_EQ(listed.size(), std::set<std::string>(listed.begin(), listed.end()).size())
                << "one window, one entry: nothing forged";
            const Handle h = winsys::FindWindowA(nullptr, title);
            EXPECT_EQ(h, backend_->handleFor(std::stoull(made.id)));
            windows.destroy(made);
        }
    }
}

TEST_F(GnomeExtension, AWindowThatIsGoneAnswersAsSuch) {
    const auto made = windows.make(false, "gone soon", frameAt(100, 100, 300, 200));
    const Handle h = backend_->handleFor(std::stoull(made.id));
    windows.destroy(made);
    EXPECT_FALSE(winsys::MoveWindow(h, 10, 40, 200, 100, true));
    EXPECT_FALSE(winsys::BringWindowToTop(h));
    // And the extension itself, asked for an id it never had.
    std::string error;
    auto bus = winsys::gnome::ShellBus::open(&error);
    ASSERT_TRUE(bus) << error;
    for (const auto& answer :
         {bus->moveResize(987654321, 0, 40, 100, 100, 100), bus->activate(987654321, 2000)}) {
        ASSERT_TRUE(answer);
        EXPECT_EQ(nlohmann::json::parse(*answer), nlohmann::json({{"found", false}}));
    }
}

// The desktop, a dock and the shell's own windows are listed for the backend to leave out,
// and the extension moves and focuses none of them: each call is refused with an error, which
// the backend takes for a failed operation, not for a shell that is gone.
TEST_F(GnomeExtension, TheShellsOwnWindowsAreNeitherMovedNorFocused) {
    const auto normal = windows.make(true, "an ordinary window", frameAt(500, 400, 300, 200));
    const auto dock = windows.makeTyped("a dock", "dock");
    const auto desktop = windows.makeTyped("a desktop", "desktop");
    ShellCalls calls;
    const auto listed = calls.answer(calls.list());
    ASSERT_TRUE(listed.error.empty()) << listed.error;
    std::vector<std::string> shellIds;
    for (const auto& w : listed.value)
        if (w.value("shell", false)) shellIds.push_back(w.at("id").get<std::string>());
    for (const auto* made : {&dock, &desktop})
        EXPECT_NE(std::find(shellIds.begin(), shellIds.end(), made->id), shellIds.end())
            << made->id << " is listed as the shell's";
    EXPECT_EQ(std::find(shellIds.begin(), shellIds.end(), normal.id), shellIds.end());

    // Any other window of the shell's (its own 1x1 X11 window) is refused alike.
    for (const std::string& id : shellIds) {
        SCOPED_TRACE("window " + id);
        const auto before = windows.probe.byId(id);
        ASSERT_TRUE(before);
        const auto moved = calls.answer(calls.moveResize(
            std::stoull(id), before->frame.Left + 40, before->frame.Top + 40, 222, 111, 500, 5000));
        EXPECT_EQ(moved.error, "org.freedesktop.DBus.Error.AccessDenied") << moved.value;
        const auto raised = calls.answer(calls.activate(std::stoull(id)));
        EXPECT_EQ(raised.error, "org.freedesktop.DBus.Error.AccessDenied") << raised.value;

        const Handle h = backend_->handleFor(std::stoull(id));
        EXPECT_FALSE(winsys::MoveWindow(h, 10, 40, 200, 100, true));
        EXPECT_FALSE(winsys::BringWindowToTop(h));
        // A refusal is no shell that went away: the list still answers.
        EXPECT_TRUE(winsys::EnumWindows([](Handle, std::intptr_t) { return 1; }, 0));

        const auto after = windows.probe.byId(id);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->frame, before->frame);
        EXPECT_FALSE(after->focused);
    }
    const auto still = windows.probe.byId(normal.id);
    ASSERT_TRUE(still);
    EXPECT_TRUE(still->focused) << "the focus stayed where it was";
    EXPECT_TRUE(
        winsys::MoveWindow(backend_->handleFor(std::stoull(normal.id)), 520, 420, 310, 210, true));
    windows.destroy(desktop);
    windows.destroy(dock);
    windows.destroy(normal);
}

// Positions and sizes beyond what the X11 protocol carries are refused with an error and
// leave the window where it was; the backend asks for the nearest frame that can be.
TEST_F(GnomeExtension, AFrameX11CannotCarryIsRefused) {
    const auto made = windows.make(true, "bounded", frameAt(300, 200, 300, 200));
    const std::uint64_t id = std::stoull(made.id);
    struct Case {
        int x, y, width, height;
    } refused[] = {
        {300, 200, 0, 200},         {300, 200, 300, -1},
        {300, 200, 32768, 200},     {300, 200, 300, 100000},
        {32768, 200, 300, 200},     {300, -32769, 300, 200},
        {INT32_MIN, 200, 300, 200}, {300, 200, INT32_MAX, INT32_MAX},
    };
    ShellCalls calls;
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto a = calls.answer(calls.moveResize(id, c.x, c.y, c.width, c.height, 500, 5000));
        EXPECT_EQ(a.error, "org.freedesktop.DBus.Error.InvalidArgs") << a.value;
        const auto f = windows.probe.byId(made.id);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->frame, frameAt(300, 200, 300, 200));
    }
    // The edges themselves are frames: asked, and answered with a value.
    const auto edge = calls.answer(calls.moveResize(id, 300, 200, 32767, 1, 200, 5000));
    EXPECT_TRUE(edge.error.empty()) << edge.error;
    EXPECT_EQ(edge.value.value("found", false), true) << edge.value;

    const Handle h = backend_->handleFor(id);
    EXPECT_TRUE(winsys::MoveWindow(h, 300, 200, 100000, 0, true)) << "asked as 32767 x 1";
    EXPECT_TRUE(winsys::MoveWindow(h, 320, 220, 300, 200, true));
    Rect got{};
    EXPECT_TRUE(winsys::GetWindowRect(h, &got));
    EXPECT_EQ(got, frameAt(320, 220, 300, 200));
    EXPECT_TRUE(winsys::EnumWindows([](Handle, std::intptr_t) { return 1; }, 0));
    windows.destroy(made);
}

// At most one resize of a window waits: a second one answers the first at once, with the
// frame as it was then and not settled, and is itself carried out. The window's minimum size
// keeps the first from ever holding, so it would otherwise wait out its bound, longer than its
// caller waits. A window that goes answers its pending resize at once as well.
TEST_F(GnomeExtension, ASecondResizeOfAWindowAnswersTheFirstAtOnce) {
    const auto made =
        windows.make(true, "resized twice", frameAt(200, 200, 500, 420), false, "min=400x300");
    const std::uint64_t id = std::stoull(made.id);
    ShellCalls calls;
    const int first = calls.moveResize(id, 150, 100, 280, 190, 10000, 6000);
    const int second = calls.moveResize(id, 260, 240, 520, 430, 5000, 8000);
    const auto a = calls.answer(first);
    ASSERT_NE(a.error, kNoReply) << "the first resize was left waiting";
    ASSERT_TRUE(a.error.empty()) << a.error;
    EXPECT_EQ(a.value.value("found", false), true) << a.value;
    EXPECT_EQ(a.value.value("settled", true), false) << a.value;
    EXPECT_NE(a.value.value("x", 0), 260) << a.value;
    const auto b = calls.answer(second);
    ASSERT_TRUE(b.error.empty()) << b.error;
    EXPECT_EQ(b.value, nlohmann::json({{"found", true},
                                       {"settled", true},
                                       {"x", 260},
                                       {"y", 240},
                                       {"width", 520},
                                       {"height", 430}}));

    const int pending = calls.moveResize(id, 150, 100, 280, 190, 10000, 6000);
    // Its request is in the shell before the window goes: the bus keeps one sender's order.
    calls.answer(calls.list());
    windows.destroy(made);
    const auto c = calls.answer(pending);
    ASSERT_NE(c.error, kNoReply) << "the resize of a window that went was left waiting";
    EXPECT_EQ(c.value, nlohmann::json({{"found", false}})) << c.error;
}

// Whatever fails inside the shell while a call runs (here a method of the window that throws,
// as GNOME 49 took get_maximized() away from under the extension) is answered as an error at
// once, never left for the caller's timeout; the window's next call works as before.
TEST_F(GnomeExtension, AFailureInTheShellIsAnsweredAsAnErrorAtOnce) {
    const auto made = windows.make(true, "breaking", frameAt(250, 250, 300, 200));
    const std::uint64_t id = std::stoull(made.id);
    struct Case {
        const char* method; // of Meta.Window, made to throw
        std::function<int(ShellCalls&)> call;
    } cases[] = {
        {"get_frame_rect", [&](ShellCalls& c) { return c.list(); }},
        {"move_resize_frame",
         [&](ShellCalls& c) { return c.moveResize(id, 260, 240, 330, 220, 10000, 6000); }},
        {"get_frame_rect",
         [&](ShellCalls& c) { return c.moveResize(id, 260, 240, 330, 220, 10000, 6000); }},
        {"activate", [&](ShellCalls& c) { return c.activate(id); }},
    };
    ShellCalls calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        windows.probe.breakMethod(made.id, c.method);
        const auto a = calls.answer(c.call(calls));
        windows.probe.restore();
        EXPECT_EQ(a.error, "org.freedesktop.DBus.Error.Failed") << a.value;
        const auto again = calls.answer(c.call(calls));
        EXPECT_TRUE(again.error.empty()) << again.error;
    }
    windows.destroy(made);
}

// Introspection of the extension's object names exactly the three calls, and the bus refuses
// any other member or a call with the wrong arguments.
TEST_F(GnomeExtension, TheInterfaceHasTheThreeCallsAndNothingElse) {
    sd_bus* bus = nullptr;
    ASSERT_GE(sd_bus_open_user(&bus), 0);
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ASSERT_GE(sd_bus_call_method(bus, winsys::gnome::kShellName, winsys::gnome::kObjectPath,
                                 "org.freedesktop.DBus.Introspectable", "Introspect", &e, &reply,
                                 ""),
              0)
        << e.message;
    const char* xml = nullptr;
    ASSERT_GE(sd_bus_message_read(reply, "s", &xml), 0);
    const std::string text = xml;
    sd_bus_message_unref(reply);
    const std::string ours = std::string("<interface name=\"") + winsys::gnome::kInterface;
    const auto at = text.find(ours);
    ASSERT_NE(at, std::string::npos) << text;
    const std::string body = text.substr(at, text.find("</interface>", at) - at);
    std::set<std::string> methods;
    for (std::size_t m = body.find("<method name=\""); m != std::string::npos;
         m = body.find("<method name=\"", m + 1)) {
        const std::size_t start = m + 14;
        methods.insert(body.substr(start, body.find('"', start) - start));
    }
    EXPECT_EQ(methods, (std::set<std::string>{"List", "MoveResize", "Activate"})) << body;
    EXPECT_EQ(body.find("<property"), std::string::npos) << body;

    struct Call {
        const char* member;
        const char* types;
    } refused[] = {{"Eval", "s"}, {"List", "s"}, {"Activate", "s"}, {"MoveResize", "t"}};
    for (const Call& c : refused) {
        SCOPED_TRACE(c.member + std::string("(") + c.types + ")");
        sd_bus_error err = SD_BUS_ERROR_NULL;
        int r = c.types[0] == 's'
                    ? sd_bus_call_method(bus, winsys::gnome::kShellName, winsys::gnome::kObjectPath,
                                         winsys::gnome::kInterface, c.member, &err, nullptr, "s",
                                         "global.x = 1")
                    : sd_bus_call_method(bus, winsys::gnome::kShellName, winsys::gnome::kObjectPath,
                                         winsys::gnome::kInterface, c.member, &err, nullptr, "t",
                                         std::uint64_t{1});
        EXPECT_LT(r, 0);
        sd_bus_error_free(&err);
    }
    sd_bus_flush_close_unref(bus);
}

// A window wholly covered by another program's takes its new size: the resize answers
// within its bound, and the frame is the one asked for, then and once uncovered.
void resizeCovered(bool x11, Windows& windows) {
    auto& backend = installBackend(1000);
    const auto under = windows.make(x11, "covered", frameAt(200, 200, 300, 200), true);
    const auto over = windows.make(false, "cover", frameAt(100, 100, 700, 600), true);
    const Handle h = backend.handleFor(std::stoull(under.id));
    const Rect want = frameAt(250, 220, 420, 310);
    EXPECT_TRUE(winsys::MoveWindow(h, 250, 220, 420, 310, true));
    windows.destroy(over);
    Rect got{};
    EXPECT_TRUE(gnometest::Probe::waitFor([&] {
        return winsys::GetWindowRect(h, &got) && got == want;
    })) << "the frame once shown is "
        << got.Left << "," << got.Top << " " << got.Right - got.Left << "x" << got.Bottom - got.Top;
    windows.destroy(under);
    winsys::install(nullptr);
}

TEST(GnomeCovered, AnXWaylandWindowsResizeHolds) {
    Windows windows;
    resizeCovered(true, windows);
}

// Known to fail here more often than not: the Qt test window, covered when asked, keeps its
// old size (mutter moves it) even once uncovered; asked again then, it takes the new one.
TEST(GnomeCovered, DISABLED_AWaylandWindowsResizeHolds) {
    Windows windows;
    resizeCovered(false, windows);
}

// --- the extension coming and going under a running backend --------------------------------

// Another program of the user that holds the names the utility once went by and goes by now
// (the extension's old one, and the client name ahead of every program of the utility's), and
// answers every call on the extension's object with a list of its own.
class Squatter {
public:
    static constexpr char kOldName[] = "io.github.tolvarinsketta.Shell";

    Squatter() {
        if (sd_bus_open_user(&bus_) < 0) throw std::runtime_error("no session bus");
        sd_bus_add_object(bus_, &object_, winsys::gnome::kObjectPath, &Squatter::answer, this);
        owns_ = sd_bus_request_name(bus_, kOldName, 0) > 0 &&
                sd_bus_request_name(bus_, winsys::gnome::kClientName, 0) > 0;
        thread_ = std::thread([this] {
            while (!stop_) {
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
                sd_bus_wait(bus_, 50'000);
            }
        });
    }
    ~Squatter() {
        stop_ = true;
        thread_.join();
        sd_bus_slot_unref(object_);
        sd_bus_flush_close_unref(bus_);
    }
    bool owns() const { return owns_; }
    int asked() const { return asked_; }

private:
    static int answer(sd_bus_message* m, void* self, sd_bus_error*) {
        ++static_cast<Squatter*>(self)->asked_;
        return sd_bus_reply_method_return(
            m, "s", R"([{"id": "1", "title": "forged", "class": "x", "onWorkspace": true}])");
    }
    sd_bus* bus_ = nullptr;
    sd_bus_slot* object_ = nullptr;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> asked_{0};
    std::thread thread_;
};

// GNOME disables extensions while the screen is locked and enables them at unlock, and the user
// may do the same: the backend that was running all along lists nothing while the extension is
// off and says why, and once the extension is back lists every window again and resizes a
// Wayland-native one exactly. Another program that holds the names of the utility's all the
// while, from before the backend opened, is never asked: the backend calls the shell's own
// connection.
TEST(GnomeReturns, TheExtensionOffAndOnAgainUnderARunningBackend) {
    Windows windows;
    Squatter squatter;
    ASSERT_TRUE(squatter.owns());
    GnomeBackend& backend = installBackend();
    const auto native = windows.make(false, "native through a lock", frameAt(120, 140, 300, 200));
    const auto x11 = windows.make(true, "xwayland through a lock", frameAt(500, 160, 300, 200));
    gnometest::Probe& probe = windows.probe;
    ASSERT_NE(probe.ownerOf(Squatter::kOldName), probe.ownerOf(winsys::gnome::kShellName));
    auto has = [](const std::vector<std::string>& list, const char* title) {
        return std::find(list.begin(), list.end(), title) != list.end();
    };
    auto listsEverything = [&] {
        const auto listed = testsupport::listedTitles();
        EXPECT_TRUE(has(listed, "native through a lock"));
        EXPECT_TRUE(has(listed, "xwayland through a lock"));
        EXPECT_FALSE(has(listed, "forged"));
    };
    listsEverything();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(probe.setExtensionEnabled(winsys::gnome::kExtensionUuid, false));
        ASSERT_TRUE(gnometest::Probe::waitFor([&] { return !probe.extensionExported(); }));
        EXPECT_FALSE(winsys::EnumWindows([](Handle, std::intptr_t) { return 1; }, 0))
            << "a refresh while the extension is off fails, and says so";
        EXPECT_EQ(backend.failure().code, winsys::Reason::Code::extensionAbsent)
            << backend.failure().detail;
        EXPECT_FALSE(
            winsys::MoveWindow(backend.handleFor(std::stoull(native.id)), 0, 40, 200, 100, true));

        ASSERT_TRUE(probe.setExtensionEnabled(winsys::gnome::kExtensionUuid, true));
        ASSERT_TRUE(gnometest::Probe::waitFor([&] { return probe.extensionExported(); }));
        listsEverything();

        const Handle h = winsys::FindWindowA(nullptr, "native through a lock");
        ASSERT_EQ(h, backend.handleFor(std::stoull(native.id)));
        const Rect want = frameAt(100 + 20 * round, 120, 360 + 40 * round, 250);
        EXPECT_TRUE(winsys::MoveWindow(h, want.Left, want.Top, want.Right - want.Left,
                                       want.Bottom - want.Top, true));
        Rect got{};
        EXPECT_TRUE(winsys::GetWindowRect(h, &got));
        EXPECT_EQ(got, want);
        EXPECT_EQ(windows.probe.byId(native.id)->frame, want) << "as the shell has it";
    }
    EXPECT_EQ(squatter.asked(), 0);
    windows.destroy(native);
    windows.destroy(x11);
    winsys::install(nullptr);
}

// --- callers in a sandbox --------------------------------------------------------------------

// A filtering bus proxy as a Flatpak app gets one, xdg-dbus-proxy with the given rules, listening
// in the session's runtime directory, and run as the sandbox its app is in would run it: a
// Flatpak's in a root of its own that holds /.flatpak-info (here a chroot, in a mount namespace
// of its own, of the machine's own directories), a snap's in a snap.* cgroup. Both take root.
enum class Sandbox { none, flatpak, snap };

// A cgroup named as a snap's processes' are (snap.NAME.APP...), made in the first hierarchy that
// takes one, and removed again once its processes have ended.
class SnapCgroup {
public:
    SnapCgroup() {
        for (const char* top :
             {"/sys/fs/cgroup/systemd", "/sys/fs/cgroup/unified", "/sys/fs/cgroup"}) {
            const std::string dir = std::string(top) + "/snap.tolvarinsketta-test.app-" +
                                    std::to_string(getpid()) + "-" + std::to_string(++made_);
            if (!std::filesystem::create_directory(dir, ignored_)) continue;
            if (std::filesystem::exists(dir + "/cgroup.procs")) {
                dir_ = dir;
                return;
            }
            std::filesystem::remove(dir, ignored_);
        }
        throw std::runtime_error("no cgroup hierarchy here takes a snap's cgroup");
    }
    ~SnapCgroup() {
        testsupport::waitFor([&] { return std::filesystem::remove(dir_, ignored_); });
    }
    SnapCgroup(const SnapCgroup&) = delete;
    SnapCgroup& operator=(const SnapCgroup&) = delete;

    // Moves the process in; async-signal-safe, for a child between fork and exec.
    bool enter(pid_t pid) const {
        const std::string procs = dir_ + "/cgroup.procs";
        const int fd = open(procs.c_str(), O_WRONLY);
        if (fd < 0) return false;
        char text[24];
        const int n = snprintf(text, sizeof text, "%d", static_cast<int>(pid));
        const bool ok = write(fd, text, static_cast<std::size_t>(n)) == n;
        close(fd);
        return ok;
    }

private:
    static inline int made_ = 0;
    std::string dir_;
    mutable std::error_code ignored_;
};

class SandboxBus {
public:
    SandboxBus(const std::vector<std::string>& rules, Sandbox sandbox) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!runtime || !bus) throw std::runtime_error("no session runtime directory or bus");
        socket_ = std::string(runtime) + "/sandbox-bus-" + std::to_string(++made_);
        std::vector<std::string> argv;
        if (sandbox == Sandbox::flatpak) {
            root_ = std::string(runtime) + "/sandbox-root-" + std::to_string(made_);
            std::filesystem::create_directory(root_);
            std::ofstream(root_ + "/.flatpak-info")
                << "[Application]\nname=org.example.Sandboxed\n";
            argv = {"unshare",
                    "--mount",
                    "--propagation",
                    "private",
                    "--",
                    "sh",
                    "-c",
                    "root=$1; shift\n"
                    "for d in /*; do\n"
                    "    if [ -L \"$d\" ]; then ln -s \"$(readlink \"$d\")\" \"$root$d\"\n"
                    "    elif [ -d \"$d\" ]; then\n"
                    "        mkdir \"$root$d\" && mount --rbind \"$d\" \"$root$d\"\n"
                    "    fi || exit 1\n"
                    "done\n"
                    "exec chroot \"$root\" \"$@\"",
                    "sandbox",
                    root_};
        }
        argv.insert(argv.end(), {"xdg-dbus-proxy", bus, socket_, "--filter"});
        argv.insert(argv.end(), rules.begin(), rules.end());
        pid_ = testsupport::startProgram(argv.front(), {argv.begin() + 1, argv.end()});
        if (sandbox == Sandbox::snap && !(cgroup_ = std::make_unique<SnapCgroup>())->enter(pid_)) {
            cleanUp();
            throw std::runtime_error("cannot move the proxy into a snap's cgroup");
        }
        testsupport::waitFor([&] { return std::filesystem::exists(socket_) || ended(); });
        if (!std::filesystem::exists(socket_)) {
            cleanUp();
            throw std::runtime_error("xdg-dbus-proxy did not start");
        }
    }
    ~SandboxBus() { cleanUp(); }
    SandboxBus(const SandboxBus&) = delete;
    SandboxBus& operator=(const SandboxBus&) = delete;

    std::string address() const { return "unix:path=" + socket_; }

private:
    bool ended() {
        if (pid_ <= 0) return true;
        if (waitpid(pid_, nullptr, WNOHANG) == 0) return false;
        pid_ = -1;
        return true;
    }
    void cleanUp() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        std::filesystem::remove(socket_, ignored_);
        cgroup_.reset();
        if (root_.empty()) return;
        // The mounts were the namespace's and went with it; what is left here is the empty
        // mount points, the links and the marker. remove() takes no directory that is not empty.
        for (const auto& entry : std::filesystem::directory_iterator(root_, ignored_))
            std::filesystem::remove(entry.path(), ignored_);
        std::filesystem::remove(root_, ignored_);
        root_.clear();
    }

    static inline int made_ = 0;
    std::string socket_, root_;
    std::unique_ptr<SnapCgroup> cgroup_;
    pid_t pid_ = -1;
    std::error_code ignored_;
};

// An app's calls on a sandbox's bus, through libdbus (Qt's D-Bus module) as most apps make
// them: xdg-dbus-proxy 0.1.4 (Debian 12's) breaks sd-bus's connections off at their first
// message.
class SandboxCaller {
public:
    explicit SandboxCaller(const std::string& address)
        : name_(QString("sandbox-%1").arg(++made_)),
          bus_(QDBusConnection::connectToBus(QString::fromStdString(address), name_)) {
        if (!bus_.isConnected()) throw std::runtime_error("no connection through " + address);
    }
    ~SandboxCaller() { QDBusConnection::disconnectFromBus(name_); }
    SandboxCaller(const SandboxCaller&) = delete;
    SandboxCaller& operator=(const SandboxCaller&) = delete;

    // Asks for the client name as the utility's programs do; false when that was refused.
    bool askName() {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> r =
            bus_.interface()->registerService(winsys::gnome::kClientName,
                                              QDBusConnectionInterface::QueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
        return r.isValid() && r.value() != QDBusConnectionInterface::ServiceNotRegistered;
    }
    std::string ownerOf(const char* name) {
        return bus_.interface()->serviceOwner(name).value().toStdString();
    }
    // The answer of one call on the extension's object at the connection that owns through:
    // the error's name, or the value's text.
    struct Answer {
        std::string error, value;
    };
    Answer call(const char* through, const char* interface, const char* member,
                const QVariantList& args = {}) {
        QDBusMessage m =
            QDBusMessage::createMethodCall(QString::fromStdString(ownerOf(through)),
                                           winsys::gnome::kObjectPath, interface, member);
        m.setArguments(args);
        const QDBusMessage reply = bus_.call(m, QDBus::Block, 10000);
        if (reply.type() == QDBusMessage::ErrorMessage)
            return {reply.errorName().toStdString(), ""};
        return {"", reply.arguments().value(0).toString().toStdString()};
    }

private:
    static inline int made_ = 0;
    QString name_;
    QDBusConnection bus_;
};

constexpr char kAccessDenied[] = "org.freedesktop.DBus.Error.AccessDenied";

// An app given a proxy that may talk to one name the shell owns (sending notifications) reaches
// the shell's connection with it, and so the extension's object: the extension refuses it every
// call, as GNOME refuses it its own window interfaces. Either check keeps it out: the proxy lets
// it ask for no name it was not granted, and a Flatpak's proxy (or a snap's process) runs where
// the process shows its sandbox. A proxy that is neither (given the name, outside any sandbox)
// is answered, which shows that the refusals come from those checks. Nothing of the window
// changes; the utility's own programs, asking on the session bus, list and resize it.
TEST(GnomeSandbox, ACallerInASandboxIsRefusedEveryCall) {
    Windows windows;
    const auto made = windows.make(false, "seen from a sandbox", frameAt(200, 150, 300, 200));
    const std::uint64_t id = std::stoull(made.id);
    const std::string own = std::string("--own=") + winsys::gnome::kClientName;
    const std::string talk = "--talk=org.gtk.Notifications";
    struct Case {
        const char* what;
        std::vector<std::string> rules;
        Sandbox sandbox;
        bool nameGranted, answered;
    } cases[] = {
        {"a proxy that may send notifications", {talk}, Sandbox::none, false, false},
        {"a Flatpak's proxy that may own the client name too",
         {talk, own},
         Sandbox::flatpak,
         true,
         false},
        {"a snap's proxy that may own the client name too",
         {talk, own},
         Sandbox::snap,
         true,
         false},
        {"a proxy outside any sandbox that may own the client name",
         {talk, own},
         Sandbox::none,
         true,
         true},
    };
    int argc = 1;
    char name[] = "gnome_session_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication qt(argc, argv); // Qt's D-Bus module wants one
    const char* notifications = "org.gtk.Notifications";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sandbox != Sandbox::none && geteuid() != 0) {
            ADD_FAILURE() << "running a proxy as its sandbox would takes root";
            continue;
        }
        SandboxBus sandbox(c.rules, c.sandbox);
        SandboxCaller app(sandbox.address());
        EXPECT_EQ(app.ownerOf(notifications), windows.probe.ownerOf(winsys::gnome::kShellName))
            << "the app reaches the shell's connection";
        EXPECT_EQ(app.askName(), c.nameGranted);
        EXPECT_NE(app.call(notifications, "org.freedesktop.DBus.Introspectable", "Introspect")
                      .value.find(winsys::gnome::kInterface),
                  std::string::npos)
            << "the proxy passes calls on to the shell's connection";
        const QVariantList to = {QVariant::fromValue<quint64>(id), 240, 180, 333, 222, 2000u};
        const auto listed = app.call(notifications, winsys::gnome::kInterface, "List");
        const auto moved = app.call(notifications, winsys::gnome::kInterface, "MoveResize", to);
        const auto raised = app.call(notifications, winsys::gnome::kInterface, "Activate",
                                     {QVariant::fromValue<quint64>(id)});
        for (const auto* a : {&listed, &moved, &raised}) {
            if (c.answered)
                EXPECT_TRUE(a->error.empty()) << a->error;
            else
                EXPECT_EQ(a->error, kAccessDenied) << a->value;
        }
        const auto f = windows.probe.byId(made.id);
        ASSERT_TRUE(f);
        if (c.answered) {
            EXPECT_NE(listed.value.find("seen from a sandbox"), std::string::npos);
            EXPECT_EQ(f->frame, frameAt(240, 180, 333, 222));
            windows.probe.setFrame(made.id, frameAt(200, 150, 300, 200));
            ASSERT_TRUE(gnometest::Probe::waitFor(
                [&] { return windows.probe.byId(made.id)->frame == frameAt(200, 150, 300, 200); }));
        } else {
            EXPECT_TRUE(listed.value.empty()) << listed.value;
            EXPECT_EQ(f->frame, frameAt(200, 150, 300, 200));
        }
    }

    // The utility's own command line, run as a snap's process, is refused as well.
    if (geteuid() == 0) {
        SnapCgroup cgroup;
        testsupport::ProgramRun cli(CLI_PATH, {.arguments = {"list"},
                                               .out = testsupport::ProgramRun::Output::kept,
                                               .err = testsupport::ProgramRun::Output::inherited,
                                               .inChild = [&] { return cgroup.enter(getpid()); }});
        EXPECT_TRUE(cli.endsWithin(std::chrono::seconds(60))) << "the command line hangs";
        const std::string printed = cli.printed();
        const int status = cli.status();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(printed.find("seen from a sandbox"), std::string::npos) << printed;
    }

    GnomeBackend& backend = installBackend();
    const auto listed = testsupport::listedTitles();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "seen from a sandbox"), listed.end());
    const Handle h = backend.handleFor(id);
    EXPECT_TRUE(winsys::MoveWindow(h, 260, 170, 410, 260, true));
    Rect got{};
    EXPECT_TRUE(winsys::GetWindowRect(h, &got));
    EXPECT_EQ(got, frameAt(260, 170, 410, 260));
    winsys::install(nullptr);
    windows.destroy(made);
}

// --- without the extension ------------------------------------------------------------------

// The start-up falls back to X11 and says so; XWayland's windows are still listed.
TEST(GnomeWithoutExtension, TheXWaylandWindowsAreListedAndTheUserIsTold) {
    Windows windows;
    windows.make(true, "xwayland window", frameAt(150, 120, 300, 200));
    windows.make(false, "wayland window", frameAt(300, 300, 300, 200));
    BackendChoice choice = chooseBackend();
    ASSERT_TRUE(choice.backend) << choice.error;
    EXPECT_EQ(choice.name, "x11");
    EXPECT_EQ(choice.notice, SessionNotice::gnomeExtensionMissing);
    winsys::install(std::move(choice.backend));
    const auto listed = testsupport::listedTitles();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "xwayland window"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "wayland window"), listed.end());
    winsys::install(nullptr);

    // The program itself, on standard error and in a box beside its window.
    testsupport::ProgramRun program(PROGRAM_PATH);
    const bool boxShown = gnometest::Probe::waitFor(
        [&] {
            const auto titles = windows.probe.titles();
            return std::count(titles.begin(), titles.end(), "Tolvarinsketta") == 1 &&
                   std::count(titles.begin(), titles.end(), "Tolvarinsketta Ver. 0.2") == 1;
        },
        120);
    program.stop(SIGTERM);
    const std::string said = program.said();
    EXPECT_TRUE(boxShown) << "the main window and the notice beside it";
    EXPECT_NE(said.find("gnome-extensions enable tolvarinsketta@tolvarinsketta.github.io"),
              std::string::npos)
        << said;
}

} // namespace
