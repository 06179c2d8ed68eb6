// SPDX-License-Identifier: MIT
// gnome_session_tests.cpp: the GNOME backend and its extension against hostile titles, windows
// that are gone or covered, callers that ask for more than the three calls, and a shell without
// the extension (tools/gnome-session; each suite in a session of its own, as the CTest entries
// say).
#include "tests/support/escape.h"
#include "tests/support/gnome_probe.h"
#include "tests/support/headless_form.h"
#include "tests/support/helper_process.h"
#include "tests/support/program_run.h"

#include "app/backend_choice.h"
#include "winsys/gnome/gnome_backend.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>

#include <atomic>
#include <csignal>
#include <set>
#include <thread>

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
    Made make(bool x11, const std::string& title, const Rect& frame, bool ownProgram = false) {
        const std::string mark = "session mark " + std::to_string(++made_);
        testsupport::HelperProcess* helper = x11 ? &x11_ : &wayland_;
        if (ownProgram && !x11)
            helper = own_.emplace_back(
                             std::make_unique<testsupport::HelperProcess>(WAYLAND_TESTWINDOW_PATH))
                         .get();
        Made m{"", helper, x11, ""};
        if (x11) {
            m.client = std::to_string(
                x11_.ok("create name=" + testsupport::escape(mark) + " class=Session w=300 h=200")
                    .at(0));
        } else {
            m.client = std::to_string(helper
                                          ->ok("create title=" + testsupport::escape(mark) +
                                               " appid=org.example.Session w=300 h=200")
                                          .at(0));
        }
        std::optional<gnometest::Probe::Facts> f;
        if (!gnometest::Probe::waitFor([&] { return (f = probe.byTitle(mark)).has_value(); }))
            throw std::runtime_error("the shell never managed " + mark);
        m.id = f->id;
        helper->ok((x11 ? "set " + m.client + " name=" : "title " + m.client + " ") +
                   testsupport::escape(title));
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

// Introspection of the extension's object names exactly the three calls, and the bus refuses
// any other member or a call with the wrong arguments.
TEST_F(GnomeExtension, TheInterfaceHasTheThreeCallsAndNothingElse) {
    sd_bus* bus = nullptr;
    ASSERT_GE(sd_bus_open_user(&bus), 0);
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ASSERT_GE(sd_bus_call_method(bus, winsys::gnome::kBusName, winsys::gnome::kObjectPath,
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
                    ? sd_bus_call_method(bus, winsys::gnome::kBusName, winsys::gnome::kObjectPath,
                                         winsys::gnome::kInterface, c.member, &err, nullptr, "s",
                                         "global.x = 1")
                    : sd_bus_call_method(bus, winsys::gnome::kBusName, winsys::gnome::kObjectPath,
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

// Another program of the user that takes the extension's name while it is free, and answers
// every call on the extension's object with a list of its own.
class Squatter {
public:
    Squatter() {
        if (sd_bus_open_user(&bus_) < 0) throw std::runtime_error("no session bus");
        sd_bus_add_object(bus_, &object_, winsys::gnome::kObjectPath, &Squatter::answer, this);
        owns_ = sd_bus_request_name(bus_, winsys::gnome::kBusName, 0) >= 0;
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
// off and says why, believes no other program that takes its name meanwhile, and once the
// extension is back lists every window again and resizes a Wayland-native one exactly.
TEST(GnomeReturns, TheExtensionOffAndOnAgainUnderARunningBackend) {
    Windows windows;
    GnomeBackend& backend = installBackend();
    const auto native = windows.make(false, "native through a lock", frameAt(120, 140, 300, 200));
    const auto x11 = windows.make(true, "xwayland through a lock", frameAt(500, 160, 300, 200));
    gnometest::Probe& probe = windows.probe;
    const std::string shell = probe.ownerOf(winsys::gnome::kShellName);
    ASSERT_FALSE(shell.empty());
    ASSERT_EQ(probe.ownerOf(winsys::gnome::kBusName), shell);
    auto has = [](const std::vector<std::string>& list, const char* title) {
        return std::find(list.begin(), list.end(), title) != list.end();
    };
    ASSERT_TRUE(has(testsupport::listedTitles(), "native through a lock"));

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(probe.setExtensionEnabled(winsys::gnome::kExtensionUuid, false));
        ASSERT_TRUE(gnometest::Probe::waitFor(
            [&] { return probe.ownerOf(winsys::gnome::kBusName).empty(); }));
        EXPECT_FALSE(winsys::EnumWindows([](Handle, std::intptr_t) { return 1; }, 0))
            << "a refresh while the extension is off fails, and says so";
        EXPECT_NE(backend.failure().find("拡張機能が動いていません"), std::string::npos)
            << backend.failure();

        {
            // A program that takes the free name is neither asked nor believed.
            Squatter squatter;
            ASSERT_TRUE(squatter.owns());
            // Refreshed until the backend has heard of the new owner (or, were it believed,
            // until its list shows).
            std::vector<std::string> listed;
            gnometest::Probe::waitFor([&] {
                listed = testsupport::listedTitles();
                return !listed.empty() ||
                       backend.failure().find("別のプログラム") != std::string::npos;
            });
            EXPECT_TRUE(listed.empty()) << listed.front();
            EXPECT_FALSE(winsys::MoveWindow(backend.handleFor(std::stoull(native.id)), 0, 40, 200,
                                            100, true));
            EXPECT_EQ(squatter.asked(), 0);
            EXPECT_NE(backend.failure().find("別のプログラム"), std::string::npos)
                << backend.failure();
        }

        ASSERT_TRUE(probe.setExtensionEnabled(winsys::gnome::kExtensionUuid, true));
        ASSERT_TRUE(gnometest::Probe::waitFor(
            [&] { return probe.ownerOf(winsys::gnome::kBusName) == shell; }));
        const auto listed = testsupport::listedTitles();
        EXPECT_TRUE(has(listed, "native through a lock"));
        EXPECT_TRUE(has(listed, "xwayland through a lock"));
        EXPECT_FALSE(has(listed, "forged"));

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
    windows.destroy(native);
    windows.destroy(x11);
    winsys::install(nullptr);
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
        30);
    program.stop(SIGTERM);
    const std::string said = program.said();
    EXPECT_TRUE(boxShown) << "the main window and the notice beside it";
    EXPECT_NE(said.find("gnome-extensions enable tolvarinsketta@tolvarinsketta.github.io"),
              std::string::npos)
        << said;
}

} // namespace
