// SPDX-License-Identifier: MIT
// session_bus_tests.cpp: the session-bus helper KWin's and GNOME's backends share, over a bus
// daemon of the test's own: a name's owner followed as it comes and goes, a call to a peer that
// never answers ending at its deadline, and the bus daemon's end seen as a lost connection.
#include "tests/support/program_run.h"
#include "winsys/dbus/session_bus.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace
