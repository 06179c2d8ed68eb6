// SPDX-License-Identifier: MIT
// change_events.h: a wait for a window system's change events, on a connection kept for them.
#pragma once

namespace winsys {

// Events taken in one wait at most; the rest are left for the next, so that a peer that sends
// without end cannot keep the caller.
inline constexpr int kEventsPerWait = 64;

// Waits at most timeoutMs for an event on a connection that hears events only, then takes the
// ones already there with it. Events has connected() and nextEvent(waitMs, readMs), which
// reads one event that starts within waitMs; open() connects it and subscribes, within the
// requests' own bound rather than the wait's (a wait of 0 still subscribes).
// Returns at once after open(): what changed before the subscription went unheard, so the
// caller reads again first; and after the connection dropped (the next wait opens it again).
// False when there is no connection and none opens: the caller polls instead.
template <class Events, class Open>
bool awaitEvents(Events& events, Open open, int timeoutMs, int readMs) {
    if (!events.connected()) return open();
    if (events.nextEvent(timeoutMs, readMs))
        for (int taken = 1; taken < kEventsPerWait && events.nextEvent(0, readMs); ++taken) {
        }
    return true;
}

} // namespace winsys
