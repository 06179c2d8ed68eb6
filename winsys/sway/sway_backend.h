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

#include "winsys/handle_table.h"
#include "winsys/i3ipc/i3ipc.h"
#include "winsys/identity.h"
#include "winsys/snapshot.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace winsys::sway {

// The transport is i3's and sway's alike.
using i3ipc::Ipc;
using i3ipc::Message;

// One view as get_tree shows it.
struct View {
    std::int64_t conId = 0;
    std::int64_t pid = 0;
    bool hasTitle = false;
    std::string title;
    bool hasClass = false;
    std::string className; // app_id, or the X11 class for XWayland windows
    bool visible = false;
    bool floating = false;
    bool focused = false;
    bool fullscreen = false;
    Rect frame; // rect widened upwards by the title bar (deco_rect's height)
};

// The views of a get_tree reply in enumeration order, the utility's own app id reported as
// its class; false for a reply that is no tree.
bool parseTree(const std::string& json, std::vector<View>& out, const Identity& own = kOwnIdentity);

class SwayBackend final : public Backend {
public:
    // Connects to $SWAYSOCK; own names the utility's own windows. On failure returns null
    // and, when error is given, a sentence saying why.
    static std::unique_ptr<SwayBackend> open(std::string* error,
                                             const Identity& own = kOwnIdentity);
    // Connects to the IPC socket at path.
    static std::unique_ptr<SwayBackend> openAt(const std::string& path, std::string* error,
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

    // The handle standing for a con_id (made on first sight; stable while the backend
    // lives), and back; 0 for none.
    Handle handleOf(std::int64_t conId);
    std::int64_t conIdOf(Handle window) const;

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
    explicit SwayBackend(const Identity& own) : own_(own) {}
    // One get_tree; false when sway did not answer with a tree.
    bool readTree(std::vector<View>& out);
    // The window's view, from the running enumeration's snapshot or else (and always when
    // fresh is set, as changes must be read back) from a fresh tree.
    bool viewOf(Handle window, View& out, bool fresh = false);
    // Runs a command (already naming its window by con_id); true when sway ran every part.
    bool command(const std::string& text);
    template <class Done> bool settle(Handle window, Done done);

    Ipc ipc_;
    Identity own_;
    bool broken_ = false;
    int ipcTimeoutMs_ = 2000;
    int settleTimeoutMs_ = 1000;
    int settleQuietMs_ = 100;
    std::uint64_t settleGiveUps_ = 0;
    HandleTable<std::int64_t> handles_;
    Snapshot<std::unordered_map<Handle, View>> snapshot_;
};

} // namespace winsys::sway
