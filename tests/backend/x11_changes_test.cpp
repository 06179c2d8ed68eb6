// SPDX-License-Identifier: MIT
// x11_changes_test.cpp: the X11 backend's wait for the window list to change, woken by the
// server's events, against the X server.
#include "tests/backend/x11_fixture.h"

#include <thread>

using namespace x11backend;

namespace {

// Far beyond the test's own ctest TIMEOUT: a wait that heard nothing fails the run.
constexpr int kLongerThanTheTest = 30 * 60 * 1000;

TEST_F(X11, AWaitReturnsWhenAWindowComesOrGoes) {
    // A backend of its own, as a command-line wait has: listening on the root stays on.
    std::string error;
    const auto watcher = winsys::x11::X11Backend::open(nullptr, &error);
    ASSERT_TRUE(watcher) << error;
    const auto listed = [&](Handle w) { return w != 0 && watcher->find(nullptr, "awaited") == w; };
    watcher->awaitChange(kLongerThanTheTest); // starts listening, returns at once
    watcher->awaitChange(0);                  // and a zero timeout does not wait

    // Another program maps a window while the wait waits; each return is followed by a look,
    // as a caller does, until the window is listed.
    Handle made = 0;
    std::thread maker([&] { made = client.create("name=awaited w=80 h=60"); });
    while (watcher->find(nullptr, "awaited") == 0)
        watcher->awaitChange(kLongerThanTheTest);
    maker.join();
    EXPECT_TRUE(listed(made));

    // And gone again: the window manager's list, or the root's children, change once more.
    client.send("destroy " + std::to_string(made));
    client.ok("sync");
    while (watcher->find(nullptr, "awaited") != 0)
        watcher->awaitChange(kLongerThanTheTest);
    EXPECT_FALSE(listed(made));
}

} // namespace
