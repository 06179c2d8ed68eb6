// SPDX-License-Identifier: MIT
// wait.h: a bounded wait for what a desktop carries out in its own time.
#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Polls until done() holds; false once seconds have passed without it. The default only ends
// a hang: a loaded machine slows compositors and window managers down by seconds.
template <typename Done> bool waitFor(Done done, int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace testsupport
