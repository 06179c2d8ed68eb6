// SPDX-License-Identifier: MIT
// session_bus_tests.cpp: the session-bus helper KWin's and GNOME's backends share, over a bus
// daemon of the test's own: a name's owner followed as it comes and goes, a call to a peer that
// never answers ending at its deadline, the bus daemon's end seen as a lost connection, and the
// GNOME backend over a shell whose extension is older or newer than itself.
#include "tests/support/program_run.h"
#include "winsys/dbus/session_bus.h"
#include "winsys/gnome/gnome_backend.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using winsys::dbus::nowUs;
using winsys::dbus::SessionBus;

constexpr char kPeerName[] = "org.example.Peer";

class SessionBusTest : public testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/tolv-bus.XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        const std::string socket = dir_ + "/bus";
        daemon_ = testsupport::startProgram(
            "dbus-daemon", {"--session", "--nofork", "--address=unix:path=" + socket}, [] {
                // its complaints about limits are no result
                return std::freopen("/dev/null", "w", stderr) != nullptr;
            });
        struct stat st {};
        // A minute bounds a hang; on a loaded machine the daemon takes its time.
        for (int i = 0; i < 3000 && stat(socket.c_str(), &st) != 0; ++i)
            usleep(20'000);
        ASSERT_EQ(stat(socket.c_str(), &st), 0) << "dbus-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    }
    void TearDown() override {
        stopDaemon();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    void stopDaemon() {
        if (daemon_ <= 0) return;
        kill(daemon_, SIGTERM);
        waitpid(daemon_, nullptr, 0);
        daemon_ = -1;
    }
    // Another connection of the session, which answers nothing unless told to.
    static sd_bus* peer() {
        sd_bus* bus = nullptr;
        return sd_bus_open_user(&bus) >= 0 ? bus : nullptr;
    }

    std::string dir_;
    pid_t daemon_ = -1;
};

TEST_F(SessionBusTest, FollowsANamesOwnerAsItComesAndGoes) {
    std::string error;
    auto bus = SessionBus::open(&error);
    ASSERT_TRUE(bus) << error;
    ASSERT_TRUE(bus->follow(kPeerName, &error)) << error;
    EXPECT_EQ(bus->owner(kPeerName), "");

    sd_bus* first = peer();
    ASSERT_NE(first, nullptr);
    const char* firstName = nullptr;
    sd_bus_get_unique_name(first, &firstName);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint64_t changes = bus->ownerChanges();
        ASSERT_GE(sd_bus_request_name(first, kPeerName, 0), 0);
        EXPECT_TRUE(bus->waitUntil(nowUs() + 5'000'000,
                                   [&] { return bus->owner(kPeerName) == firstName; }));
        EXPECT_GT(bus->ownerChanges(), changes);
        EXPECT_EQ(bus->askOwner(kPeerName, 2'000'000), firstName);
        ASSERT_GE(sd_bus_release_name(first, kPeerName), 0);
        EXPECT_TRUE(
            bus->waitUntil(nowUs() + 5'000'000, [&] { return bus->owner(kPeerName).empty(); }));
    }
    // A connection that ends gives its names up with it.
    sd_bus* second = peer();
    ASSERT_GE(sd_bus_request_name(second, kPeerName, 0), 0);
    EXPECT_TRUE(
        bus->waitUntil(nowUs() + 5'000'000, [&] { return !bus->owner(kPeerName).empty(); }));
    sd_bus_flush_close_unref(second);
    EXPECT_TRUE(bus->waitUntil(nowUs() + 5'000'000, [&] { return bus->owner(kPeerName).empty(); }));
    EXPECT_FALSE(bus->lost());
    sd_bus_flush_close_unref(first);
}

TEST_F(SessionBusTest, ACallToAPeerThatNeverAnswersEndsAndTheBusEndingIsALostConnection) {
    std::string error;
    auto bus = SessionBus::open(&error);
    ASSERT_TRUE(bus) << error;
    sd_bus* silent = peer(); // owns its name and reads nothing
    ASSERT_GE(sd_bus_request_name(silent, kPeerName, 0), 0);
    EXPECT_FALSE(bus->call(kPeerName, "/", "org.example.Peer", "Hello", 200'000, ""));
    EXPECT_FALSE(bus->lost()) << "a peer that does not answer is no lost connection";
    EXPECT_FALSE(bus->call("org.example.Nobody", "/", "org.example.Peer", "Hello", 2'000'000, ""));
    EXPECT_FALSE(bus->lost()) << "nor is a name without an owner";

    stopDaemon();
    EXPECT_TRUE(bus->waitUntil(nowUs() + 5'000'000, [&] { return bus->lost(); }));
    EXPECT_TRUE(bus->lost());
    EXPECT_FALSE(bus->call(kPeerName, "/", "org.example.Peer", "Hello", 2'000'000, ""));
    EXPECT_EQ(bus->askOwner(kPeerName, 2'000'000), "");
    sd_bus_flush_close_unref(silent);
}

// A shell on the test's bus whose extension answers List with the text it is given, on a
// thread of its own; sd-bus answers the introspection the backend asks for first.
class ForgedShell {
public:
    explicit ForgedShell(std::string list) : list_(std::move(list)) {
        if (sd_bus_open_user(&bus_) < 0 ||
            sd_bus_add_object_vtable(bus_, &slot_, winsys::gnome::kObjectPath,
                                     winsys::gnome::kInterface, kVtable, this) < 0 ||
            sd_bus_request_name(bus_, winsys::gnome::kShellName, 0) < 0)
            throw std::runtime_error("cannot forge the shell");
        thread_ = std::thread([this] {
            while (!stop_)
                if (sd_bus_process(bus_, nullptr) == 0) sd_bus_wait(bus_, 50'000);
        });
    }
    ~ForgedShell() {
        stop_ = true;
        thread_.join();
        sd_bus_slot_unref(slot_);
        sd_bus_flush_close_unref(bus_);
    }
    void answer(std::string list) {
        std::lock_guard<std::mutex> lock(mutex_);
        list_ = std::move(list);
    }

private:
    static int list(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* shell = static_cast<ForgedShell*>(self);
        std::lock_guard<std::mutex> lock(shell->mutex_);
        return sd_bus_reply_method_return(m, "s", shell->list_.c_str());
    }
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("List", "", "s", &ForgedShell::list, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    sd_bus* bus_ = nullptr;
    sd_bus_slot* slot_ = nullptr;
    std::mutex mutex_;
    std::string list_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<winsys::Handle> listed() {
    std::vector<winsys::Handle> out;
    winsys::EnumWindows(
        [](winsys::Handle w, std::intptr_t to) {
            reinterpret_cast<std::vector<winsys::Handle>*>(to)->push_back(w);
            return 1;
        },
        reinterpret_cast<std::intptr_t>(&out));
    return out;
}

// The shell keeps the extension it loaded until the user logs in again, so a newer package's
// backend meets the older extension's list, without pid and active: it lists as before and
// knows neither. The newer list, read by the same backend, tells both.
TEST_F(SessionBusTest, AnOlderGnomeExtensionsListTellsNoProcessNorActiveWindowAndFailsNothing) {
    unsetenv("DISPLAY"); // no X server to read XWayland names from
    const std::string window = R"("id":"5","title":"a","class":"c","minimized":false,)"
                               R"("onWorkspace":true,"shell":false,"xid":0,)"
                               R"("x":1,"y":2,"width":30,"height":40)";
    ForgedShell shell("[{" + window + "}]");
    std::string error;
    auto opened = winsys::gnome::GnomeBackend::open(&error);
    ASSERT_TRUE(opened) << error;
    winsys::install(std::move(opened));

    auto windows = listed();
    ASSERT_EQ(windows.size(), 1u);
    const winsys::Handle w = windows[0];
    char title[8] = {};
    EXPECT_EQ(winsys::GetWindowTextA(w, title, sizeof title), 1);
    EXPECT_STREQ(title, "a");
    std::uint32_t pid = 7;
    EXPECT_FALSE(winsys::WindowProcessId(w, &pid));
    EXPECT_EQ(pid, 7u) << "nothing written";
    EXPECT_EQ(winsys::ActiveWindow(), 0u);

    shell.answer("[{" + window + R"(,"pid":4242,"active":true}])");
    EXPECT_EQ(listed(), windows);
    ASSERT_TRUE(winsys::WindowProcessId(w, &pid));
    EXPECT_EQ(pid, 4242u);
    EXPECT_EQ(winsys::ActiveWindow(), w);
    winsys::install(nullptr);
}

} // namespace
