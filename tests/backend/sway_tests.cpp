// SPDX-License-Identifier: MIT
// sway_tests.cpp: the sway backend against a headless sway, with Wayland-native and XWayland
// windows: what sway's tree gives, how a resize is carried out, hostile titles, and faults.
//
// Runs inside tools/sway-session. What sway itself says is read over the test desktop's own
// IPC connection, never through the backend.
#include "tests/support/change_wait.h"
#include "tests/support/sway_desktop.h"
#include "tests/support/winsys_probe.h"
#include "winsys/sway/sway_backend.h"
#include "winsys/winsys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using swaytest::Kind;
using swaytest::SwayDesktop;
using testsupport::classOf;
using testsupport::enumerated;
using testsupport::enumeratedAmong;
using testsupport::show;
using testsupport::text;
using winsys::Handle;
using winsys::Rect;
using winsys::sway::SwayBackend;

namespace {

const char* kindName(Kind k) {
    return k == Kind::Wayland ? "Wayland" : "XWayland";
}

class Sway : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        auto b = SwayBackend::open(&error);
        ASSERT_TRUE(b) << error;
        backend_ = b.get();
        winsys::install(std::move(b));
        desktop_ = new SwayDesktop();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
        winsys::install(nullptr);
    }
    void TearDown() override {
        desktop_->clear();
        desktop_->run("workspace 1");
    }
    // Makes a window and returns the backend's handle for it.
    Handle make(Kind kind, const std::string& title, const std::string& cls,
                const std::optional<Rect>& frame) {
        const std::int64_t con = desktop_->make(kind, title, cls, frame);
        return backend_->handleOf(con);
    }
    std::int64_t con(Handle w) { return backend_->conIdOf(w); }

    static SwayBackend* backend_;
    static SwayDesktop* desktop_;
};
SwayBackend* Sway::backend_ = nullptr;
SwayDesktop* Sway::desktop_ = nullptr;

TEST_F(Sway, BothKindsAreListedWithTitleClassAndFrame) {
    struct Case {
        Kind kind;
        std::string title, cls;
        std::optional<Rect> frame;
    };
    const std::vector<Case> cases = {
        {Kind::Wayland, "ネイティブの窓", "org.example.Native", Rect{100, 80, 740, 560}},
        {Kind::XWayland, "X の窓", "XTestClass", Rect{300, 200, 833, 611}},
        {Kind::Wayland, "an app_id of THauptform", "THauptform", Rect{50, 60, 450, 360}},
        {Kind::XWayland, "an X11 class of THauptform", "THauptform", Rect{70, 80, 470, 380}},
        {Kind::Wayland, "tiled native", "org.example.Tiled", std::nullopt},
        {Kind::XWayland, "tiled X", "XTiled", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + " " + c.title);
        const Handle w = make(c.kind, c.title, c.cls, c.frame);
        const auto all = enumerated();
        EXPECT_NE(std::find(all.begin(), all.end(), w), all.end());
        EXPECT_EQ(text(w), c.title);
        EXPECT_EQ(classOf(w), c.cls);
        EXPECT_TRUE(winsys::IsWindowVisible(w));
        EXPECT_FALSE(winsys::IsIconic(w));
        Rect r{};
        ASSERT_TRUE(winsys::GetWindowRect(w, &r));
        EXPECT_EQ(r, desktop_->seen(con(w))->outer) << show(r);
        if (c.frame) {
            EXPECT_EQ(r, *c.frame) << show(r);
        }
        EXPECT_EQ(winsys::FindWindowA(c.cls.c_str(), c.title.c_str()), w);
        desktop_->clear();
    }
}

// The utility's own Wayland windows carry its desktop file's name as app_id (Qt sets it);
// the list's rule knows the main window by the class "THauptform".
TEST_F(Sway, TheUtilitysOwnAppIdReadsAsItsFormsClass) {
    const Handle own = make(Kind::Wayland, "Tolvarinsketta Ver. 0.2",
                            "io.github.tolvarinsketta.Tolvarinsketta", Rect{10, 10, 330, 380});
    EXPECT_EQ(classOf(own), "THauptform");
    EXPECT_EQ(winsys::FindWindowA("THauptform", "Tolvarinsketta Ver. 0.2"), own);
    // Only the app_id is the utility's mark: an X11 program of that class is another program.
    const Handle other = make(Kind::XWayland, "lookalike",
                              "io.github.tolvarinsketta.Tolvarinsketta", Rect{400, 10, 700, 300});
    EXPECT_EQ(classOf(other), "io.github.tolvarinsketta.Tolvarinsketta");
}

// sway lays tiled windows out itself, so a resize floats the window first; the frame is
// then exact, and the client takes exactly the room inside it.
TEST_F(Sway, MoveWindowGivesTheExactOuterFrameTiledOrFloating) {
    struct Case {
        Kind kind;
        bool floating;
        Rect to;
    };
    const std::vector<Case> cases = {
        {Kind::Wayland, false, {120, 90, 760, 570}},
        {Kind::Wayland, true, {10, 20, 311, 257}},
        {Kind::XWayland, false, {200, 150, 840, 630}},
        {Kind::XWayland, true, {400, 33, 877, 500}},
        {Kind::Wayland, true, {-40, -10, 560, 390}},
        {Kind::XWayland, true, {900, 700, 1700, 1300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + (c.floating ? " floating to " : " tiled to ") +
                     show(c.to));
        const std::optional<Rect> start =
            c.floating ? std::optional<Rect>(Rect{500, 400, 800, 600}) : std::nullopt;
        const Handle w = make(c.kind, "resize me", "org.example.Resize", start);
        const Handle bystander =
            make(c.kind, "bystander", "org.example.Bystander", Rect{1000, 20, 1300, 220});
        const Rect bystanderBefore = desktop_->seen(con(bystander))->outer;
        ASSERT_TRUE(winsys::MoveWindow(w, c.to.Left, c.to.Top, c.to.Right - c.to.Left,
                                       c.to.Bottom - c.to.Top, true));
        Rect r{};
        ASSERT_TRUE(winsys::GetWindowRect(w, &r));
        EXPECT_EQ(r, c.to) << show(r);
        const auto seen = desktop_->seen(con(w));
        ASSERT_TRUE(seen);
        EXPECT_TRUE(seen->floating);
        EXPECT_EQ(seen->outer, c.to) << show(seen->outer);
        // The client follows: it takes exactly the room sway gives it.
        EXPECT_TRUE(desktop_->waitFor(con(w), [&](const std::optional<swaytest::Seen>&) {
            return desktop_->clientFollows(con(w));
        })) << "the client never took its new size";
        EXPECT_EQ(desktop_->seen(con(bystander))->outer, bystanderBefore);
        desktop_->clear();
    }
}

// Top first: a workspace's floating windows (the last raised first), then its tiled ones,
// then the windows of hidden workspaces, then the scratchpad.
TEST_F(Sway, EnumerationFollowsTheStackingSwayDraws) {
    const Handle tiled = make(Kind::Wayland, "tiled", "org.example.Order", std::nullopt);
    const Handle lower = make(Kind::XWayland, "lower", "XOrder", Rect{100, 100, 500, 400});
    const Handle upper =
        make(Kind::Wayland, "upper", "org.example.Order", Rect{200, 150, 600, 450});
    EXPECT_EQ(enumeratedAmong({tiled, lower, upper}), (std::vector<Handle>{upper, lower, tiled}));

    ASSERT_TRUE(winsys::BringWindowToTop(lower));
    EXPECT_TRUE(desktop_->seen(con(lower))->focused);
    EXPECT_EQ(enumeratedAmong({tiled, lower, upper}), (std::vector<Handle>{lower, upper, tiled}));
    // Raising a tiled window focuses it; floating windows stay drawn above it.
    ASSERT_TRUE(winsys::BringWindowToTop(tiled));
    EXPECT_TRUE(desktop_->seen(con(tiled))->focused);
    EXPECT_EQ(enumeratedAmong({tiled, lower, upper}), (std::vector<Handle>{lower, upper, tiled}));

    const Handle away = make(Kind::Wayland, "away", "org.example.Order", Rect{0, 0, 300, 300});
    ASSERT_TRUE(desktop_->run(SwayDesktop::con(con(away)) + "move container to workspace 7"));
    const Handle stashed = make(Kind::XWayland, "stashed", "XOrder", Rect{0, 0, 300, 300});
    ASSERT_TRUE(desktop_->run(SwayDesktop::con(con(stashed)) + "move scratchpad"));
    ASSERT_TRUE(desktop_->waitFor(con(stashed), [](const auto& s) { return s && !s->visible; }));
    EXPECT_EQ(enumeratedAmong({tiled, lower, upper, away, stashed}),
              (std::vector<Handle>{lower, upper, tiled, away, stashed}));
    EXPECT_FALSE(winsys::IsWindowVisible(away));
    EXPECT_FALSE(winsys::IsWindowVisible(stashed));
    EXPECT_FALSE(winsys::IsIconic(stashed));
    EXPECT_TRUE(winsys::IsWindowVisible(tiled));

    // Raising a window on a hidden workspace shows that workspace, and it comes first.
    ASSERT_TRUE(winsys::BringWindowToTop(away));
    EXPECT_TRUE(desktop_->seen(con(away))->visible);
    EXPECT_EQ(enumeratedAmong({tiled, lower, upper, away, stashed}).front(), away);
    EXPECT_FALSE(winsys::IsWindowVisible(tiled));
}

// The list's handlers run inside an enumeration; what they change is read back fresh there.
TEST_F(Sway, AResizeInsideAnEnumerationIsReadBackFresh) {
    const Handle w = make(Kind::Wayland, "inside", "org.example.Inside", Rect{100, 100, 400, 300});
    struct Walk {
        Handle target;
        Rect after{};
        bool moved = false;
    } walk{w};
    const std::uint64_t unsettled = backend_->unsettled();
    EXPECT_TRUE(winsys::EnumWindows(
        [](Handle h, std::intptr_t p) {
            auto& s = *reinterpret_cast<Walk*>(p);
            if (h != s.target) return 1;
            s.moved = winsys::MoveWindow(h, 150, 120, 500, 350, true);
            winsys::GetWindowRect(h, &s.after);
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&walk)));
    EXPECT_TRUE(walk.moved);
    EXPECT_EQ(walk.after, (Rect{150, 120, 650, 470})) << show(walk.after);
    EXPECT_EQ(backend_->unsettled(), unsettled) << "the resize was never seen to arrive";
}

TEST_F(Sway, AVanishedWindowAnswersNothingAndMovesNothing) {
    const Handle gone =
        make(Kind::Wayland, "soon gone", "org.example.Gone", Rect{100, 100, 400, 300});
    const Handle stays = make(Kind::XWayland, "stays", "XStays", Rect{500, 100, 800, 300});
    const Rect staysBefore = desktop_->seen(con(stays))->outer;
    desktop_->destroy(con(gone));
    for (Handle w : {gone, Handle{0}, Handle{987654}}) {
        SCOPED_TRACE(w);
        char buffer[16];
        std::memset(buffer, 'z', sizeof buffer);
        EXPECT_EQ(winsys::GetWindowTextA(w, buffer, sizeof buffer), 0);
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(winsys::GetClassNameA(w, buffer, sizeof buffer), 0);
        Rect r{1, 2, 3, 4};
        EXPECT_FALSE(winsys::GetWindowRect(w, &r));
        EXPECT_EQ(r, (Rect{1, 2, 3, 4}));
        EXPECT_FALSE(winsys::IsWindowVisible(w));
        EXPECT_FALSE(winsys::MoveWindow(w, 0, 0, 100, 100, true));
        EXPECT_FALSE(winsys::BringWindowToTop(w));
    }
    const auto all = enumerated();
    EXPECT_EQ(std::find(all.begin(), all.end(), gone), all.end());
    EXPECT_EQ(desktop_->seen(con(stays))->outer, staysBefore);
    EXPECT_TRUE(desktop_->seen(con(stays))->focused);
}

// Titles are outside input: sway commands name windows by con_id only, so no title can
// reach sway's command parser.
TEST_F(Sway, HostileTitlesAreListedAndResizedAsPlainText) {
    const std::vector<std::string> titles = {
        "\"quoted\" 'single'",
        "back\\slash\\\\ \\\"",
        "*/ comment end /*",
        "\"); workspace 9; exec touch /tmp/tolv-sway-pwned; (\"",
        "] kill [",
        "[con_id=1] kill",
        "a; b; kill",
        "line one\nline two\nfloating disable",
        "__focused__ title=\".*\"",
    };
    std::vector<std::pair<Handle, Kind>> made;
    int i = 0;
    for (const std::string& t : titles) {
        const Kind kind = i % 2 ? Kind::XWayland : Kind::Wayland;
        made.emplace_back(make(kind, t, kind == Kind::Wayland ? "org.example.Hostile" : "XHostile",
                               Rect{40 * i, 30 * i, 40 * i + 300, 30 * i + 200}),
                          kind);
        ++i;
    }
    i = 0;
    for (const auto& [w, kind] : made) {
        const std::string& t = titles[static_cast<std::size_t>(i)];
        SCOPED_TRACE(std::string(kindName(kind)) + " " + t);
        EXPECT_EQ(text(w), t);
        EXPECT_EQ(winsys::FindWindowA(nullptr, t.c_str()), w);
        const Rect to{60 + 20 * i, 50 + 10 * i, 60 + 20 * i + 333 + i, 50 + 10 * i + 222 + i};
        ASSERT_TRUE(
            winsys::MoveWindow(w, to.Left, to.Top, to.Right - to.Left, to.Bottom - to.Top, true));
        EXPECT_EQ(desktop_->seen(con(w))->outer, to);
        ASSERT_TRUE(winsys::BringWindowToTop(w));
        EXPECT_EQ(enumeratedAmong({w}).size(), 1u);
        ++i;
    }
    // Nothing else happened: every window is still there, on the workspace it was made on.
    for (const auto& [w, kind] : made) {
        const auto s = desktop_->seen(con(w));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->workspace, "1");
        EXPECT_TRUE(s->floating);
    }
    EXPECT_NE(::access("/tmp/tolv-sway-pwned", F_OK), 0);
}

// An X11 program may set a title that is no UTF-8, which sway copies into its tree as it is;
// the titles beside it, whatever characters they hold, still read back exactly.
TEST_F(Sway, TitlesReadBackExactlyBesideBytesThatAreNotUtf8) {
    const std::string plane16 =
        "\xF4\x8F\xBC\x80 \xF4\x8F\xBD\x81 \xF4\x8F\xBF\xBF"; // U+10FF00, 41, FF
    struct Made {
        Kind kind;
        std::string title, cls;
    } cases[] = {
        {Kind::XWayland, "stray \xFF\xFE bytes " + plane16, "XStray\xFF"},
        {Kind::Wayland, "plane 16: " + plane16 + " and U+FFFF: \xEF\xBF\xBF",
         "org.example.Plane16"},
        {Kind::XWayland, "cut \xE3\x81 short, then \xE3\x81\x82", "XCut"},
    };
    std::vector<Handle> made;
    int i = 0;
    for (const Made& c : cases) {
        made.push_back(make(c.kind, c.title, c.cls, Rect{50 * i, 40, 50 * i + 300, 240}));
        ++i;
    }
    for (std::size_t k = 0; k < made.size(); ++k) {
        SCOPED_TRACE(kindName(cases[k].kind) + std::string(" ") + std::to_string(k));
        EXPECT_EQ(text(made[k]), cases[k].title);
        EXPECT_EQ(classOf(made[k]), cases[k].cls);
        EXPECT_EQ(winsys::FindWindowA(nullptr, cases[k].title.c_str()), made[k]);
    }
}

// A window whose title changes after the listing still answers under its handle.
TEST_F(Sway, TitlesAreReadFreshOutsideAnEnumeration) {
    const Handle w = make(Kind::XWayland, "before", "XRetitle", Rect{100, 100, 400, 300});
    EXPECT_EQ(text(w), "before");
    desktop_->retitle(con(w), "after");
    ASSERT_TRUE(desktop_->waitFor(con(w), [&](const auto&) { return text(w) == "after"; }));
    const Handle n =
        make(Kind::Wayland, "native before", "org.example.Retitle", Rect{500, 100, 800, 300});
    desktop_->retitle(con(n), "native after");
    EXPECT_TRUE(desktop_->waitFor(con(n), [&](const auto&) { return text(n) == "native after"; }));
}

// sway says when a window is made: a wait for a change ends on it and on nothing before it,
// however long it may take, and the window is listed by then.
TEST_F(Sway, AWindowMadeDuringAWaitEndsItAndIsListed) {
    for (Kind kind : {Kind::Wayland, Kind::XWayland}) {
        SCOPED_TRACE(kindName(kind));
        std::string error;
        const auto waiting = SwayBackend::open(&error); // a subscription of its own
        ASSERT_TRUE(waiting) << error;
        const auto seen = testsupport::waitWhileMade(*waiting, [&] {
            desktop_->make(kind, "made while waiting", "org.example.Wait",
                           Rect{100, 100, 400, 300});
        });
        EXPECT_EQ(seen.failed, "");
        EXPECT_EQ(seen.early, 0) << "a wait ended with nothing changed";
        desktop_->clear();
    }
}

// --- faults without sway: a socket that answers wrongly or not at all ----------------------

// A stand-in for sway's socket: answers get_version, then does what the case asks.
class FakeSway {
public:
    enum class Then { Silent, Garbage, Close };
    explicit FakeSway(Then then) : then_(then) {
        path_ = "/tmp/tolv-sway-fake-" + std::to_string(::getpid()) + "-" +
                std::to_string(static_cast<int>(then));
        ::unlink(path_.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path_.c_str());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener_, 4) != 0)
            throw std::runtime_error("fake sway: cannot listen");
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeSway() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    static bool readMessage(int fd, std::uint32_t& type) {
        char header[14];
        std::size_t got = 0;
        while (got < sizeof header) {
            const ssize_t n = ::read(fd, header + got, sizeof header - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        std::uint32_t length = 0;
        std::memcpy(&length, header + 6, 4);
        std::memcpy(&type, header + 10, 4);
        std::string body(length, '\0');
        for (got = 0; got < length;) {
            const ssize_t n = ::read(fd, body.data() + got, length - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    static void reply(int fd, std::uint32_t type, const std::string& body) {
        std::string m = "i3-ipc";
        const auto length = static_cast<std::uint32_t>(body.size());
        m.append(reinterpret_cast<const char*>(&length), 4);
        m.append(reinterpret_cast<const char*>(&type), 4);
        m += body;
        (void)!::write(fd, m.data(), m.size());
    }
    void serve() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::uint32_t type = 0;
            while (readMessage(fd, type)) {
                if (type == 7) {
                    reply(fd, 7, R"({"human_readable":"1.7","major":1,"minor":7})");
                } else if (then_ == Then::Garbage) {
                    reply(fd, type, R"({"type":"root","nodes":[{"nodes":[{"shell":)");
                } else if (then_ == Then::Close) {
                    break;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(600));
                    break;
                }
            }
            ::close(fd);
        }
    }

    Then then_;
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

TEST(SwayFaults, AnIpcThatFailsGivesAnEmptyListAndNoHang) {
    for (auto then : {FakeSway::Then::Silent, FakeSway::Then::Garbage, FakeSway::Then::Close}) {
        SCOPED_TRACE(static_cast<int>(then));
        FakeSway fake(then);
        std::string error;
        auto b = SwayBackend::openAt(fake.path(), &error);
        ASSERT_TRUE(b) << error;
        b->setIpcTimeout(300);
        int seen = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(b->enumerate(
            [](Handle, std::intptr_t p) {
                ++*reinterpret_cast<int*>(p);
                return 1;
            },
            reinterpret_cast<std::intptr_t>(&seen)));
        EXPECT_EQ(seen, 0);
        Rect r{7, 7, 7, 7};
        EXPECT_FALSE(b->frame(1, r));
        EXPECT_EQ(b->find(nullptr, "anything"), 0u);
        EXPECT_FALSE(b->moveResize(1, 0, 0, 10, 10, true));
        // Each request gives up at its bound; none waits on sway for ever (the bound is far
        // above the requests' own, which a loaded machine stretches).
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        // sway is still there, so this is no end of the session.
        EXPECT_FALSE(b->broken());
    }
}

TEST(SwayFaults, OpenSaysWhyWhenNoSwayAnswers) {
    std::string error;
    EXPECT_FALSE(SwayBackend::openAt("/tmp/tolv-sway-nobody-listens-here", &error));
    EXPECT_NE(error.find("/tmp/tolv-sway-nobody-listens-here"), std::string::npos) << error;
    error.clear();
    const char* old = std::getenv("SWAYSOCK");
    const std::string saved = old ? old : "";
    ::unsetenv("SWAYSOCK");
    EXPECT_FALSE(SwayBackend::open(&error));
    EXPECT_NE(error.find("SWAYSOCK"), std::string::npos) << error;
    if (old) ::setenv("SWAYSOCK", saved.c_str(), 1);
}

pid_t swayPid() {
    const char* state = std::getenv("SWAY_SESSION_STATE");
    if (!state) return 0;
    std::ifstream pidFile(std::string(state) + "/sway.pid");
    pid_t pid = 0;
    pidFile >> pid;
    return pid;
}

// Run on its own session: ends it. A sway that stops answering costs one bounded wait and
// an empty list, and is used again once it answers; a sway that quits under the backend
// leaves every operation answering as for no window, at once, and a wait for its events ends.
TEST(SwayGone, OperationsAnswerEmptyWhileSwayIsStoppedAndOnceItHasQuit) {
    std::string error;
    auto b = SwayBackend::open(&error);
    ASSERT_TRUE(b) << error;
    int count = 0;
    auto counter = [](Handle, std::intptr_t p) {
        ++*reinterpret_cast<int*>(p);
        return 1;
    };
    ASSERT_TRUE(b->enumerate(counter, reinterpret_cast<std::intptr_t>(&count)));
    const pid_t pid = swayPid();
    ASSERT_GT(pid, 0);

    b->setIpcTimeout(500);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(b->enumerate(counter, reinterpret_cast<std::intptr_t>(&count)));
    EXPECT_EQ(b->find(nullptr, "anything"), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(b->broken()) << "a stopped sway is still there";
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // The late answers of the stopped requests are never taken for new ones.
    b->setIpcTimeout(5000);
    EXPECT_TRUE(b->enumerate(counter, reinterpret_cast<std::intptr_t>(&count)));

    b->awaitChange(0); // subscribed to its events
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // sway takes its time to end under load (XWayland goes with it); a minute bounds a hang.
    for (int i = 0; i < 6000 && ::kill(pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Waits of ten minutes end with the events' connection, and then poll a socket nobody
    // listens on (a hang here outlasts the test's time limit).
    b->awaitChange(600000);
    b->awaitChange(600000);
    start = std::chrono::steady_clock::now();
    count = 0;
    EXPECT_FALSE(b->enumerate(counter, reinterpret_cast<std::intptr_t>(&count)));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(b->broken());
    EXPECT_FALSE(b->raise(1));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

// Run on its own session: adds an output. The shown workspaces come first, the focused
// output's before the other's, then the hidden workspaces.
TEST_F(Sway, OutputsFollowSwaysFocusOrder) {
    ASSERT_TRUE(desktop_->run("create_output"));
    const Handle here =
        make(Kind::Wayland, "here", "org.example.Outputs", Rect{100, 100, 400, 300});
    const Handle there = make(Kind::XWayland, "there", "XOutputs", Rect{200, 100, 500, 300});
    ASSERT_TRUE(desktop_->run(SwayDesktop::con(con(there)) + "move container to output right"));
    ASSERT_TRUE(
        desktop_->waitFor(con(there), [](const auto& s) { return s && s->outer.Left >= 1600; }));
    const Handle hidden =
        make(Kind::Wayland, "hidden", "org.example.Outputs", Rect{0, 0, 300, 200});
    ASSERT_TRUE(desktop_->run(SwayDesktop::con(con(hidden)) + "move container to workspace 9"));
    ASSERT_TRUE(desktop_->run("focus output left"));
    ASSERT_TRUE(desktop_->run(SwayDesktop::con(con(here)) + "focus"));
    EXPECT_EQ(enumeratedAmong({here, there, hidden}), (std::vector<Handle>{here, there, hidden}));
    EXPECT_TRUE(winsys::IsWindowVisible(there));
    EXPECT_FALSE(winsys::IsWindowVisible(hidden));

    ASSERT_TRUE(winsys::BringWindowToTop(there));
    EXPECT_EQ(enumeratedAmong({here, there, hidden}), (std::vector<Handle>{there, here, hidden}));
    Rect r{};
    ASSERT_TRUE(winsys::MoveWindow(there, 1700, 50, 333, 222, true));
    ASSERT_TRUE(winsys::GetWindowRect(there, &r));
    EXPECT_EQ(r, (Rect{1700, 50, 2033, 272})) << show(r);
}

} // namespace
