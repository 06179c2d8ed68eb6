// SPDX-License-Identifier: MIT
// i3_backend.h: the window operations under i3: the X server lists, i3's IPC places and raises.
//
// Under i3 every window is an X11 window, so the listing, the titles, the classes and the
// states are the X11 backend's, read from the server as it holds them (i3's own copies of
// titles replace bytes that are no UTF-8, and its tree has no stacking order). What i3 decides
// goes through its IPC socket: the outer frame (i3 sets no _NET_FRAME_EXTENTS; a window's con
// rect is its frame window, less the shadows a window draws inside it), the move (i3 ignores
// _NET_MOVERESIZE_WINDOW on a tiled window, so the window floats first) and the raise. A window's
// X11 id names its con in get_tree; commands name the con by con_id only, never by any text of the
// window. What i3 does not answer for (a window it does not manage, or i3 gone), the X server does.
#pragma once

#include "winsys/i3ipc/i3ipc.h"
#include "winsys/snapshot.h"
#include "winsys/winsys.h"
#include "winsys/x11/x11_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace winsys::i3 {

// One window's con as get_tree shows it.
struct Con {
    std::int64_t conId = 0;
    Handle window = 0; // the X11 window id
    bool floating = false;
    Rect frame; // rect: the frame window, title bar and borders included
};

// The cons that hold a window, in tree order; false for a reply that is no tree.
bool parseTree(const std::string& json, std::vector<Con>& out);

class I3Backend final : public Backend {
public:
    // Connects to $DISPLAY and to the i3 that manages it: the socket the root window's
    // I3_SOCKET_PATH names, else $I3SOCK. On failure returns null and says why where asked
    // (sway's socket, too, is refused: it is no i3).
    static std::unique_ptr<I3Backend> open(WhyNot why);
    // The same over an X11 backend already open on $DISPLAY: taken from display when i3 manages
    // that display, and left there for plain X11 when it does not.
    static std::unique_ptr<I3Backend> open(std::unique_ptr<x11::X11Backend>& display, WhyNot why);

    bool enumerate(EnumCallback visit, std::intptr_t param) override;
    bool title(Handle window, std::string& out) override;
    bool className(Handle window, std::string& out) override;
    bool iconic(Handle window) override;
    bool visible(Handle window) override;
    Handle find(const char* className, const std::string& title) override;
    bool frame(Handle window, Rect& out) override;
    bool moveResize(Handle window, int x, int y, int width, int height, bool repaint) override;
    bool raise(Handle window) override;
    // The list is the X11 backend's, and so are its failures and its connection.
    Reason failure() override { return x11_->failure(); }
    int displayConnection() const override { return x11_->displayConnection(); }
    std::string windowId(Handle window) override;
    Handle windowById(const std::string& id) override;
    // _NET_WM_PID is the client's own, and i3 writes _NET_ACTIVE_WINDOW from its focused con
    // at each push of its state to X (None for a focused workspace or split con, as its tree's
    // `focused` has no window then): the X server answers as truly as get_tree, for less.
    bool processId(Handle window, std::uint32_t& out) override {
        return x11_->processId(window, out);
    }
    Handle activeWindow() override { return x11_->activeWindow(); }
    // The X server's events: i3 keeps _NET_CLIENT_LIST(_STACKING) on the root, where the list
    // is read. i3's `window` subscription would add title changes, for a second socket held
    // open for events alone; a caller rereads for those at its poll interval anyway.
    void awaitChange(int timeoutMs) override { x11_->awaitChange(timeoutMs); }

    // The X11 backend that lists, and answers for what i3 does not.
    x11::X11Backend& x11() { return *x11_; }
    // IPC requests answered or failed since the backend was opened.
    std::uint64_t ipcRoundTrips() const { return ipc_.roundTrips(); }
    // How long one IPC request may take before it counts as failed (milliseconds).
    void setIpcTimeout(int milliseconds) { ipcTimeoutMs_ = milliseconds; }

private:
    // i3's tree as one enumeration reads it: taken when its first con is asked for, and taken
    // again after a command, which may move any con (a window floated re-tiles its siblings).
    struct Tree {
        mutable bool read = false;       // asked for since the enumeration began
        mutable std::uint64_t after = 0; // the commands sent when it was read
        mutable bool answered = false;   // i3 answered that get_tree
        mutable std::vector<Con> cons;
    };

    I3Backend(std::unique_ptr<x11::X11Backend> x11) : x11_(std::move(x11)) {}
    // The con holding window: while an enumeration runs from its tree, else from a fresh
    // get_tree; false when i3 does not answer or does not manage the window.
    bool conOf(Handle window, Con& out);
    // The cons of a fresh get_tree; false when i3 does not answer.
    bool readTree(std::vector<Con>& out);
    // The shadows the window draws inside its con, where i3 draws nothing around it; none
    // where it does (what the user sees is then i3's border or title bar).
    x11::Extents shadowsOf(Handle window, const Con& c);
    // Runs a command (already naming its con by con_id); true when i3 ran every part.
    bool command(const std::string& text);

    std::unique_ptr<x11::X11Backend> x11_;
    i3ipc::Ipc ipc_;
    int ipcTimeoutMs_ = 2000;
    Snapshot<Tree> tree_;
    std::uint64_t commands_ = 0; // sent since the backend was opened
};

} // namespace winsys::i3
