// SPDX-License-Identifier: MIT
// wayfire_backend.h: the window operations in a Wayfire session, over the socket of its ipc and
// ipc-rules plugins.
//
// Every refresh reads one window-rules/list-views and answers from it. Windows are Wayfire's
// toplevel views, Wayland and XWayland alike; the desktop's own views (panels, backgrounds,
// layer-shell surfaces, unmanaged X11 menus) are left out. The enumeration order, top first, is
// the order of last focus: Wayfire raises the view it focuses, and tells no other stacking.
// Requests name windows by Wayfire's view id only; no text read from a window goes into one.
#pragma once

#include "winsys/identity.h"
#include "winsys/snapshot_backend.h"
#include "winsys/wayfire/wayfire_ipc.h"
#include "winsys/winsys.h"
#include "winsys/xwayland/xwayland_names.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winsys::wayfire {

// One view as list-views shows it.
struct View : xwayland::XWaylandWindow {
    std::int64_t id = 0;      // Wayfire's view id (32 bits in Wayfire)
    std::int64_t focused = 0; // last-focus-timestamp; 0 for never focused
    Rect client;              // base-geometry: the client's own surface, no decorations
    std::int32_t originX = 0, originY = 0; // its output's place in the layout
    // frame: geometry, the outer frame with Wayfire's decorations. x11: the X11 window,
    // for an XWayland view paired with an X11 client. pid: the client's (XWayland's own
    // clients' as wlroots has them); active: activated, the one with the keyboard focus.
};

// The listed views of a list-views answer, last focused first, in layout coordinates by the
// outputs of a list-outputs answer, the utility's own app id reported as its class; false for
// answers that are no lists of views and outputs.
bool parseViews(const Json& views, const Json& outputs, std::vector<View>& out,
                const Identity& own = kOwnIdentity);

class WayfireBackend final : public SnapshotBackend<View> {
public:
    // Connects to $WAYFIRE_SOCKET; own names the utility's own windows. On failure returns null
    // and says why where asked.
    static std::unique_ptr<WayfireBackend> open(WhyNot why, const Identity& own = kOwnIdentity);
    // Connects to the socket at path.
    static std::unique_ptr<WayfireBackend> openAt(const std::string& path, WhyNot why,
                                                  const Identity& own = kOwnIdentity);

    Reason failure() override;
    // Returns on Wayfire's next event about a view (mapped, unmapped, retitled, focused,
    // minimised, moved to another workspace) or another workspace shown, heard on a second
    // connection that watches from the first call on; that first call returns at once.
    // Without that connection, a poll.
    void awaitChange(int timeoutMs) override;

    // The handle standing for a view id (made on first sight; stable while the backend
    // lives), and back; 0 for none.
    Handle handleOf(std::int64_t viewId) { return viewId > 0 ? handleFor(viewId) : 0; }
    std::int64_t viewIdOf(Handle window) const {
        const std::int64_t* id = idFor(window);
        return id ? *id : 0;
    }

    // Requests answered or failed since the backend was opened, and X11 batches.
    std::uint64_t roundTrips() const { return ipc_.roundTrips() + xwayland_.roundTrips(); }
    // True once Wayfire no longer answers on its socket; every operation then answers as if no
    // window existed.
    bool broken() const { return broken_; }
    // How long one request may take (milliseconds), and how long, at most, MoveWindow and
    // BringWindowToTop wait until the listing shows the result. Zero settle sends and returns.
    void setTimeouts(int ipcMilliseconds, int settleMilliseconds) {
        ipcTimeoutMs_ = ipcMilliseconds;
        settleTimeoutMs_ = settleMilliseconds;
    }
    // How often such a wait ended without the listing showing the asked-for state.
    std::uint64_t unsettled() const { return settleGiveUps_; }

private:
    explicit WayfireBackend(const Identity& own) : SnapshotBackend(own) {}
    bool list(std::vector<View>& out) override;
    bool place(const std::int64_t& id, int x, int y, int width, int height) override;
    bool bringToTop(const std::int64_t& id) override;
    // One request; the answer when Wayfire ran it ("result": "ok" or data of its own).
    std::optional<Json> request(const char* method, const Json& data);
    // Lists again until done(views) holds or the wait's bound passes; false when it never held.
    template <class Done> bool settle(Done done);

    Ipc ipc_;
    Ipc events_; // watches views' events; opened by the first awaitChange
    xwayland::XWaylandNames xwayland_;
    bool broken_ = false;
    bool unreadable_ = false; // the last answer was empty or no JSON
    int ipcTimeoutMs_ = 2000;
    int settleTimeoutMs_ = 2000;
    std::uint64_t settleGiveUps_ = 0;
};

} // namespace winsys::wayfire
