// SPDX-License-Identifier: MIT
// sway_backend.h: the window operations in a sway session, over sway's IPC socket.
//
// Every refresh reads one get_tree and answers from it. Windows are sway's views, Wayland
// and XWayland alike. The enumeration order, top first: the workspaces shown on the outputs
// (outputs in sway's focus order), then the hidden workspaces (same order), then the
// scratchpad. Within a workspace a fullscreen view comes first, then the floating windows
// (the last drawn, the top one, first), then the tiled ones in focus order (the one focused
// most recently first). Commands name windows by con_id only; no text read from a window
// ever goes into one.
#pragma once

#include "winsys/i3ipc/i3ipc.h"
#include "winsys/identity.h"
#include "winsys/snapshot_backend.h"
#include "winsys/winsys.h"
#include "winsys/xwayland/xwayland_names.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winsys::sway {

// One view as get_tree shows it.
struct View : WindowFacts {
    std::int64_t id = 0; // con_id
    bool floating = false;
    bool fullscreen = false;
    std::uint32_t x11 = 0; // an XWayland view's X11 window, 0 for a Wayland one
    // frame: rect widened upwards by the title bar (deco_rect's height); sway cannot
    // minimise, the scratchpad counts as hidden instead. pid: sway's client's (for an XWayland
    // view, what wlroots has of it); active: focused.
};

// The views of a get_tree reply in enumeration order, the utility's own app id reported as its
// class; false for a reply that is no tree (or one nested deeper than any of sway's).
bool parseTree(const std::string& json, std::vector<View>& out, const Identity& own = kOwnIdentity);

class SwayBackend final : public SnapshotBackend<View> {
public:
    // Connects to $SWAYSOCK; own names the utility's own windows. On failure returns null
    // and says why where asked.
    static std::unique_ptr<SwayBackend> open(WhyNot why, const Identity& own = kOwnIdentity);
    // Connects to the IPC socket at path.
    static std::unique_ptr<SwayBackend> openAt(const std::string& path, WhyNot why,
                                               const Identity& own = kOwnIdentity);

    Reason failure() override;
    // Returns on sway's next window or workspace event (a window made, closed, retitled,
    // focused, moved; another workspace shown), heard on a second connection subscribed on the
    // first call; that first call returns at once. Without that connection, a poll.
    void awaitChange(int timeoutMs) override;

    // The handle standing for a con_id (made on first sight; stable while the backend
    // lives), and back; 0 for none.
    Handle handleOf(std::int64_t conId) { return conId > 0 ? handleFor(conId) : 0; }
    std::int64_t conIdOf(Handle window) const {
        const std::int64_t* conId = idFor(window);
        return conId ? *conId : 0;
    }

    // IPC requests answered or failed since the backend was opened.
    std::uint64_t roundTrips() const { return ipc_.roundTrips(); }
    // True once sway no longer answers on its socket; every operation then answers as if
    // no window existed.
    bool broken() const { return broken_; }
    // How long one IPC request may take before it counts as failed (milliseconds).
    void setIpcTimeout(int milliseconds) { ipcTimeoutMs_ = milliseconds; }
    // How long, at most, MoveWindow and BringWindowToTop wait until the tree shows the
    // result (milliseconds), and how long MoveWindow's frame must then hold. Zero sends and
    // returns at once.
    void setSettleTimeout(int milliseconds, int quietMilliseconds = 100) {
        settleTimeoutMs_ = milliseconds;
        settleQuietMs_ = quietMilliseconds;
    }
    // How often such a wait ended without the tree showing the asked-for state.
    std::uint64_t unsettled() const { return settleGiveUps_; }

private:
    // Frames are read afresh: sway carries a resize out after it answers the command.
    explicit SwayBackend(const Identity& own) : SnapshotBackend(own) {}
    // One get_tree; false when sway did not answer with a tree.
    bool list(std::vector<View>& out) override;
    bool place(const std::int64_t& conId, int x, int y, int width, int height) override;
    bool bringToTop(const std::int64_t& conId) override;
    // Runs a command (already naming its window by con_id); true when sway ran every part.
    bool command(const std::string& text);
    // Reads the tree again until done(view) has held for quiet; when it stops holding, sends
    // again (a few times, where given) and waits on. Counts a wait that never saw it hold.
    template <class Done>
    void settle(std::int64_t conId, Done done, int quietMs, const std::string* again);

    i3ipc::Ipc ipc_;
    i3ipc::Ipc events_; // subscribed to window events; opened by the first awaitChange
    // sway's tree tells no X11 window type (a dock is "unknown"); the X server does.
    xwayland::XWaylandNames xwayland_;
    bool broken_ = false;
    int ipcTimeoutMs_ = 2000;
    int settleTimeoutMs_ = 1000;
    int settleQuietMs_ = 100;
    std::uint64_t settleGiveUps_ = 0;
};

} // namespace winsys::sway
