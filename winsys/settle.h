// SPDX-License-Identifier: MIT
// settle.h: the bounded wait after a move-resize or a raise, until the window shows the result.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace winsys {

using SettleClock = std::chrono::steady_clock;

// What one look at the window found.
enum class Seen {
    notYet, // not there (yet)
    there,  // it shows what was asked for
    stop,   // waiting is pointless (the window or the connection went away)
};

// How long a settle may last. The deadline is fixed when the bound is made, so whatever a
// backend does before its first look (flushing the window's own queue) counts against it.
struct SettleBound {
    explicit SettleBound(int milliseconds)
        : deadline(SettleClock::now() + std::chrono::milliseconds(milliseconds)) {}

    SettleClock::time_point deadline;
    // How long the window must keep showing the result for it to count: a client may still
    // be answering an earlier size and undo it.
    SettleClock::duration hold{};
    // Give up once this long passes with no news from the peer (it refused, or is done);
    // zero: news does not matter, only the deadline.
    SettleClock::duration idle{};
};

// A wait that never shortens: sleeps 1, 2, 4, 8, then 10 ms, for peers with no events to
// wait on. Reports no news.
class Backoff {
public:
    bool operator()(SettleClock::time_point) {
        std::this_thread::sleep_for(pause_);
        pause_ = std::min(pause_ * 2, std::chrono::milliseconds(10));
        return false;
    }

private:
    std::chrono::milliseconds pause_{1};
};

// Looks, and waits between looks, until the window has shown the result for bound.hold, or
// until the deadline (or bound.idle without news); returns whether the last look found it.
//   look()        -> Seen
//   wait(until)   -> whether the peer had news; returns by `until` or soon after
//   drifted()     -> called when a result that had shown went away; false stops the wait
template <class Look, class Wait, class Drifted>
bool settle(const SettleBound& bound, Look look, Wait wait, Drifted drifted) {
    bool there = false;
    SettleClock::time_point since{}, news = SettleClock::now();
    for (;;) {
        const Seen seen = look();
        const auto now = SettleClock::now();
        if (seen == Seen::stop) return there;
        if (seen == Seen::there) {
            if (!there) since = now;
            there = true;
            if (now - since >= bound.hold) return true;
        } else if (there) {
            there = false;
            if (!drifted()) return false;
        }
        const auto until = bound.idle > SettleClock::duration::zero()
                               ? std::min(bound.deadline, news + bound.idle)
                               : bound.deadline;
        if (now >= until) return there;
        if (wait(until)) news = SettleClock::now();
    }
}

template <class Look, class Wait> bool settle(const SettleBound& bound, Look look, Wait wait) {
    return settle(bound, look, wait, [] { return true; });
}

} // namespace winsys
