// SPDX-License-Identifier: MIT
// sway_desktop.h: test windows in a sway session, made and changed by sway's and the
// clients' own means, never through the backend under test.
//
// Runs inside a session made by tools/sway-session (SWAYSOCK, WAYLAND_DISPLAY and DISPLAY
// set). Wayland-native windows come from wayland_testwindow, XWayland ones from the X11
// tests' testclient; each kind has one client process, started on first use.
#pragma once

#include "tests/support/helper_process.h"
#include "winsys/i3ipc/i3ipc.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace swaytest {

enum class Kind { Wayland, XWayland };

// A window as sway's tree shows it, read with no help from the backend.
struct Seen {
    std::int64_t conId = 0;
    std::int64_t pid = 0;
    // Title and app_id or X11 class with every non-ASCII byte read as '?'.
    std::string title, className;
    std::string workspace;
    bool visible = false;
    bool focused = false;
    bool floating = false;
    winsys::Rect outer;   // rect with the title bar above it
    int contentWidth = 0; // window_rect: the room sway gives the client
    int contentHeight = 0;
};

class SwayDesktop {
public:
    SwayDesktop();
    ~SwayDesktop();

    // Makes a window of this title and class (app_id or X11 class) and waits until sway has
    // mapped it and focused it. With frame it floats with that outer frame, settled (the
    // client has drawn at the size sway gave it); without, it stays tiled. keys go to the
    // client's create as they are (" type=dock").
    std::int64_t make(Kind kind, const std::string& title, const std::string& className,
                      const std::optional<winsys::Rect>& frame, const std::string& keys = {});
    // Changes a window's title through its own client and waits until sway shows it.
    void retitle(std::int64_t conId, const std::string& title);
    void destroy(std::int64_t conId);
    // Runs a sway command (it names its window by con_id); true when every part succeeded.
    bool run(const std::string& command);
    // Every window the tree shows now, in no particular order.
    std::vector<Seen> all();
    // The window as the tree shows it now; nullopt when it is gone.
    std::optional<Seen> seen(std::int64_t conId);
    // Waits (bounded) until the window's state (nullopt: gone) satisfies done; false on
    // timeout.
    bool waitFor(std::int64_t conId, const std::function<bool(const std::optional<Seen>&)>& done,
                 int timeoutMs = 60000);
    // Whether the client has taken the size sway gives it (window_rect), asked of the
    // client itself (Wayland) or of the X server (XWayland).
    bool clientFollows(std::int64_t conId);
    // Makes the program that owns the window stop answering (its other windows stop too);
    // later windows come from a fresh program.
    void hang(std::int64_t conId);
    // The process of the client that made the window; 0 for one not made here.
    pid_t processOf(std::int64_t conId) const;
    // Destroys every window made so far.
    void clear();

    static std::string con(std::int64_t conId) { return "[con_id=" + std::to_string(conId) + "] "; }

private:
    std::shared_ptr<testsupport::HelperProcess> client(Kind kind);
    std::set<std::int64_t> viewIds();

    winsys::i3ipc::Ipc ipc_;
    std::shared_ptr<testsupport::HelperProcess> wayland_, xwayland_;
    struct Made {
        Kind kind;
        std::shared_ptr<testsupport::HelperProcess> client;
        std::string id; // the client's own name for it
    };
    std::map<std::int64_t, Made> made_;
    xcb_connection_t* x_ = nullptr;
};

} // namespace swaytest
