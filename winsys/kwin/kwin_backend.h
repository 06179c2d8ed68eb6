// SPDX-License-Identifier: MIT
// kwin_backend.h: the window operations in a KDE Plasma (KWin) Wayland session, through KWin
// scripts.
#pragma once

#include "kwin_scripting.h"
#include "winsys/handle_table.h"
#include "winsys/identity.h"
#include "winsys/snapshot.h"
#include "winsys/winsys.h"
#include "winsys/xwayland/xwayland_names.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winsys::kwin {

// Wayland-native and XWayland windows alike, as KWin manages them. One script per refresh
// returns every window at once; a handle is a small number standing for KWin's window id.
class KWinBackend final : public Backend {
public:
    // Finds KWin on the session bus; own names the utility's own windows. On failure returns
    // null and, when error is given, a sentence saying why.
    static std::unique_ptr<KWinBackend> open(std::string* error,
                                             const Identity& own = kOwnIdentity);

    bool enumerate(EnumCallback visit, std::intptr_t param) override;
    bool title(Handle window, std::string& out) override;
    bool className(Handle window, std::string& out) override;
    bool iconic(Handle window) override;
    bool visible(Handle window) override;
    Handle find(const char* className, const std::string& title) override;
    bool frame(Handle window, Rect& out) override;
    bool moveResize(Handle window, int x, int y, int width, int height, bool repaint) override;
    bool raise(Handle window) override;
    std::string windowId(Handle window) override;
    Handle windowById(const std::string& id) override;

    // How long a script may take to answer, and how long a resize may take to be carried
    // out by the client (milliseconds).
    void setTimeouts(int scriptMs, int settleMs) {
        scriptTimeoutMs_ = scriptMs;
        settleTimeoutMs_ = settleMs;
    }
    // True once KWin has gone; every operation then answers as if no window existed.
    bool gone() const { return scripting_->gone(); }
    // Blocking waits for the bus since open, and how often a resize did not read back.
    std::uint64_t roundTrips() const { return scripting_->roundTrips() + xwayland_.roundTrips(); }
    std::uint64_t unsettled() const { return unsettled_; }
    // For a start-up that watches KWin between operations: the bus and a non-blocking read.
    int fd() const { return scripting_->fd(); }
    bool poll() { return scripting_->poll(); }

    // One window as the snapshot script reports it.
    struct Window {
        std::string id; // KWin's internalId
        std::string caption;
        bool exactCaption = false; // read from the X server, not KWin's
        std::string resourceClass;
        std::uint32_t x11 = 0; // the X11 window id of an XWayland window
        bool idKnown = true;   // KWin said which X11 window it is, or that it is none
        std::int64_t pid = 0;
        bool minimized = false;
        bool hidden = false;
        bool shell = false; // the desktop or a dock, which belong to the desktop shell
        Rect frame;
        double stacking = 0; // higher is nearer the top
    };
    // The whole snapshot, top first, captions as the programs set them; false when KWin
    // did not answer.
    bool snapshot(std::vector<Window>& out);
    // The handle standing for a KWin window id, made on first sight.
    Handle handleFor(const std::string& id);

private:
    KWinBackend(std::unique_ptr<Scripting> s, const Identity& own)
        : scripting_(std::move(s)), own_(own) {}
    const Window* lookUp(Handle window, std::vector<Window>& fresh);
    void matchX11Windows(std::vector<Window>& windows);
    std::string classOf(const Window& w) const {
        return std::string(own_.classOf(w.resourceClass));
    }

    std::unique_ptr<Scripting> scripting_;
    Identity own_;
    xwayland::XWaylandNames xwayland_;
    HandleTable<std::string> handles_;
    int scriptTimeoutMs_ = 2000;
    int settleTimeoutMs_ = 1000;
    std::uint64_t unsettled_ = 0;
    // What the per-window operations answer from while an enumeration runs.
    Snapshot<std::vector<Window>> snapshot_;
};

// The windows of a snapshot script's answer, in the order KWin gave them; false when the
// answer is no list.
bool windowsFrom(const Json& answer, std::vector<KWinBackend::Window>& out);
// What KWin shows instead of a duplicate caption ("title <2>", an invisible mark after it
// for X11 windows) turned back into the caption each program set.
void removeDuplicateMarks(std::vector<KWinBackend::Window>& windows);

} // namespace winsys::kwin
