// SPDX-License-Identifier: MIT
// i3_desktop.h: i3 as the tests see it: its tree and its commands over a connection of their
// own, and waits until the X server shows what i3 was asked for.
#pragma once

#include "winsys/i3ipc/i3ipc.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <string>

namespace i3test {

class I3Desktop {
public:
    // Connects to the i3 the root window names; throws when there is none.
    I3Desktop();

    // Runs a command; true when i3 ran every part.
    bool run(const std::string& command);
    // The con holding an X11 window, or 0 when i3 does not manage it.
    std::int64_t conOf(winsys::Handle window);
    // Whether i3 has the window floating.
    bool floating(winsys::Handle window);
    // Floats the window at this outer frame and waits until the X server has it there;
    // throws when it does not get there.
    void place(winsys::Handle window, const winsys::Rect& frame);
    // Focuses the window (i3's only raise) and waits until it stands above every other client.
    void raise(winsys::Handle window);
    // The window of the con i3 has focused; 0 when that con holds none (a workspace, a split).
    winsys::Handle focused();
    // Focuses the window's con and waits until i3's tree has it focused; false if it never does.
    bool focus(winsys::Handle window);
    // Waits until i3 no longer manages the window.
    void waitUntilGone(winsys::Handle window);
    // Whether i3 still answers on its socket.
    bool answers();
    // The socket i3 listens on.
    const std::string& socket() const { return socket_; }

private:
    std::string tree();

    std::string socket_;
    winsys::i3ipc::Ipc ipc_;
};

} // namespace i3test
