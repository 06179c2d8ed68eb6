// SPDX-License-Identifier: MIT
// kwin_backend.h: the window operations in a KDE Plasma (KWin) Wayland session, through KWin
// scripts.
#pragma once

#include "kwin_scripting.h"
#include "winsys/identity.h"
#include "winsys/snapshot_backend.h"
#include "winsys/winsys.h"
#include "winsys/xwayland/xwayland_names.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winsys::kwin {

// One window as the snapshot script reports it.
struct KWinWindow : xwayland::XWaylandWindow {
    std::string id;      // KWin's internalId
    bool idKnown = true; // KWin said which X11 window it is, or that it is none
    bool hidden = false;
    bool shell = false;  // the desktop or a dock, which belong to the desktop shell
    double stacking = 0; // higher is nearer the top
};

// Wayland-native and XWayland windows alike, as KWin manages them. One script per refresh
// returns every window at once; a handle is a small number standing for KWin's window id.
class KWinBackend final : public SnapshotBackend<KWinWindow> {
public:
    using Window = KWinWindow;

    // Finds KWin on the session bus; own names the utility's own windows. On failure returns
    // null and, when error is given, a sentence saying why.
    static std::unique_ptr<KWinBackend> open(std::string* error,
                                             const Identity& own = kOwnIdentity);

    Reason failure() override;

    // How long a script may take to answer, and how long a resize may take to be carried
    // out by the client (milliseconds).
    void setTimeouts(int scriptMs, int settleMs) {
        scriptTimeoutMs_ = scriptMs;
        settleTimeoutMs_ = settleMs;
    }
    // awaitChange is the base's bounded poll: a script runs only while it is asked, so KWin
    // has nobody to tell of a change between two listings, and each listing is one script.

    // True once KWin has gone; every operation then answers as if no window existed.
    bool gone() const { return scripting_->gone(); }
    // Blocking waits for the bus since open, and how often a resize did not read back.
    std::uint64_t roundTrips() const { return scripting_->roundTrips() + xwayland_.roundTrips(); }
    std::uint64_t unsettled() const { return unsettled_; }

private:
    KWinBackend(std::unique_ptr<Scripting> s, const Identity& own)
        : SnapshotBackend(own), scripting_(std::move(s)) {}
    // The whole snapshot, top first, captions as the programs set them.
    bool list(std::vector<Window>& out) override;
    bool place(const std::string& id, int x, int y, int width, int height) override;
    bool bringToTop(const std::string& id) override;

    std::unique_ptr<Scripting> scripting_;
    xwayland::XWaylandNames xwayland_;
    int scriptTimeoutMs_ = 2000;
    int settleTimeoutMs_ = 1000;
    std::uint64_t unsettled_ = 0;
};

// The windows of a snapshot script's answer, in the order KWin gave them; false when the
// answer is no list.
bool windowsFrom(const Json& answer, std::vector<KWinBackend::Window>& out);
// What KWin shows instead of a duplicate caption ("title <2>", an invisible mark after it
// for X11 windows) turned back into the caption each program set.
void removeDuplicateMarks(std::vector<KWinBackend::Window>& windows);
// Gives the windows KWin 6 tells no X11 id for the X11 client (of clients, bottom first) each
// stands for: the one with its outer frame and its process, windows alike in both paired by
// their stacking order. A window or client without a process pairs with none, and a client
// pairs at most once, so no window takes another's names.
void pairX11Windows(std::vector<KWinBackend::Window>& windows,
                    const std::vector<xwayland::XWaylandNames::Client>& clients);

} // namespace winsys::kwin
