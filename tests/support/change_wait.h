// SPDX-License-Identifier: MIT
// change_wait.h: a window made while a backend waits for a change, for the tests of the waits
// that hear a compositor's events.
#pragma once

#include "winsys/winsys.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>

namespace testsupport {

// What the waits saw while another thread made a window.
struct WaitsSeen {
    int early = 0;      // waits that ended before anything was made
    std::string failed; // what making the window threw
};

// Waits on backend (each wait ten minutes long, beyond any test's time limit) while make()
// runs on another thread, started later than a poll would end a wait; after each wait the
// windows are counted, until one more than before is listed. A backend that hears events ends
// a wait only once something happened; one that polls ends some early too.
template <class Backend, class Make> WaitsSeen waitWhileMade(Backend& backend, Make make) {
    const auto count = [&] {
        int n = 0;
        backend.enumerate(
            [](winsys::Handle, std::intptr_t p) {
                ++*reinterpret_cast<int*>(p);
                return 1;
            },
            reinterpret_cast<std::intptr_t>(&n));
        return n;
    };
    backend.awaitChange(0); // subscribes: from here on, changes are heard
    const int before = count();
    std::atomic<bool> started{false};
    WaitsSeen seen;
    std::thread maker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(4 * winsys::kChangePollMs));
        started = true;
        try {
            make();
        } catch (const std::exception& e) {
            seen.failed = e.what();
        }
    });
    do {
        backend.awaitChange(600000);
        if (!started) ++seen.early;
    } while (count() == before);
    maker.join();
    return seen;
}

} // namespace testsupport
