// SPDX-License-Identifier: MIT
// x11_backend.h: the window operations on a real X server, over an own xcb connection.
#pragma once

#include "geometry.h"
#include "winsys/snapshot.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct xcb_connection_t;

namespace winsys::x11 {

struct FactCookies;
struct Property;

class X11Backend final : public Backend {
public:
    // Connects to display (null: $DISPLAY). On failure returns null and says why
    // (the reason and a sentence) where asked.
    static std::unique_ptr<X11Backend> open(const char* display, WhyNot why);
    ~X11Backend() override;
    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    bool enumerate(EnumCallback visit, std::intptr_t param) override;
    bool title(Handle window, std::string& out) override;
    bool className(Handle window, std::string& out) override;
    bool iconic(Handle window) override;
    bool visible(Handle window) override;
    Handle find(const char* className, const std::string& title) override;
    // The visible frame (geometry.h's outerOf).
    bool frame(Handle window, Rect& out) override;
    bool moveResize(Handle window, int x, int y, int width, int height, bool repaint) override;
    bool raise(Handle window) override;
    Reason failure() override;
    // The connection's socket, for a caller that must watch the server without a request.
    int displayConnection() const override;
    std::string windowId(Handle window) override;
    Handle windowById(const std::string& id) override;
    // _NET_WM_PID, the client's own claim. While an enumeration runs, the first call reads
    // every listed window's in one batch; a plain listing never asks for it.
    bool processId(Handle window, std::uint32_t& out) override;
    // The running window manager's _NET_ACTIVE_WINDOW, if it names a listed window; else (no
    // window manager, or a property left by one that died) the listed client that holds the
    // input focus.
    Handle activeWindow() override;
    // Returns on a change of the root's client lists, active window or window manager, on a
    // top-level window created, destroyed, mapped, unmapped or reparented, or after timeoutMs.
    // Not heard: a listed window's own properties (its title, its class, its state), which
    // would mean listening on every client; a caller matching those reads again at least every
    // kChangePollMs. The first call starts listening and returns at once, as what changed
    // before it went unheard.
    void awaitChange(int timeoutMs) override;

    // How many times the backend has blocked for the server since it was opened; a
    // pipelined batch counts once.
    std::uint64_t roundTrips() const { return roundTrips_; }
    // True once the connection has failed (the server died or closed it); every
    // operation then answers as if no window existed.
    bool broken() const;
    // The window's own rectangle, border, decorations and shadows, as frame() reads them (from
    // the enumeration's batch while one runs); false for a gone window.
    bool geometry(Handle window, Geometry& out);
    // Whether the window is the desktop's own (_NET_WM_WINDOW_TYPE dock or desktop), which
    // moveResize and raise leave alone; asked afresh.
    bool desktopsOwn(Handle window);
    // The root window of the default screen.
    Handle root() const { return root_; }
    // A text property of the root window (a window manager's socket path, say), read afresh;
    // false when the root has none.
    bool rootText(const char* property, std::string& out);
    // How long, at most, MoveWindow and BringWindowToTop wait for the window manager
    // to carry out the request (milliseconds), and how long a silence from the server
    // ends that wait early. Zero sends and returns at once.
    void setSettleTimeout(int milliseconds, int quietMilliseconds = 200) {
        settleTimeoutMs_ = milliseconds;
        settleQuietMs_ = quietMilliseconds;
    }
    // How often such a wait ended without the window reaching the asked-for state
    // (refused by the window manager or by the client's size hints, or too slow).
    std::uint64_t unsettled() const { return settleGiveUps_; }

    // What the enumeration and the per-window operations read about one window.
    struct Facts {
        bool exists = false;
        bool hasNetName = false;
        bool hasName = false; // a title from either property
        std::string title;
        bool hasClass = false;
        std::string className;
        std::uint32_t wmState = 0; // 0 withdrawn / absent, 1 normal, 3 iconic
        bool hasWmState = false;
        bool hidden = false;       // _NET_WM_STATE_HIDDEN
        bool shellWindow = false;  // desktop or dock type
        std::uint8_t mapState = 0; // XCB_MAP_STATE_*
    };

    // For a Wayland backend that reads its XWayland windows from the X server through this
    // connection: each window's facts (whole titles, WM_CLASS's class), read afresh in one
    // batch (and one more for the windows without _NET_WM_NAME); a gone window's are empty.
    std::vector<Facts> factsOf(const std::vector<Handle>& windows);
    // One client of the window manager's _NET_CLIENT_LIST_STACKING, by its visible frame.
    struct Client {
        Handle window = 0;
        std::uint32_t pid = 0; // _NET_WM_PID, 0 for none
        Rect frame;
    };
    // Every such client, bottom first, in two pipelined batches; a gone one is left out.
    std::vector<Client> clients();

private:
    // What one listing read: the windows top first, as EnumWindows hands them out, and, when
    // asked for, each one's facts.
    struct Listing {
        std::vector<Handle> windows;
        std::vector<Facts> facts;
    };

    X11Backend(xcb_connection_t* connection, int screen);
    // Interns every atom the backend uses, in one batch.
    bool internAtoms();
    // Frees the events and the errors of requests sent without a reply.
    void drainEvents();

    // listing.cpp
    // The windows EnumWindows lists and, with withFacts, their facts, read in the batches
    // that find the order; false when nothing could be listed.
    bool list(Listing& out, bool withFacts);
    // No EWMH window manager: the root's children top first, each replaced by its client.
    std::vector<Handle> rootChildrenTopFirst(const std::vector<std::uint32_t>& rootChildren);

    // x11_backend.cpp
    // Whether a window with this WM_STATE is in the hands of the running window manager
    // that the root's check property names (one round trip).
    bool managed(const std::vector<std::uint32_t>& rootCheck,
                 const std::vector<std::uint32_t>& wmState);
    // Waits until done() holds, re-checking after each event the server sends us; returns
    // whether it held.
    bool settle(const std::function<bool()>& done);
    // Sends the requests for each window's facts, reading nothing.
    std::vector<FactCookies> askFacts(const std::vector<Handle>& windows);
    // Reads what askFacts asked for, which must have been flushed and counted, and asks
    // WM_NAME in one more batch for the windows without _NET_WM_NAME.
    std::vector<Facts> takeFacts(const std::vector<Handle>& windows,
                                 const std::vector<FactCookies>& cookies);
    // Drops the replies to facts nobody will read.
    void discardFacts(const std::vector<FactCookies>& cookies);
    // Facts for all windows in one pipelined batch (plus one for WM_NAME fallbacks).
    std::vector<Facts> readFacts(const std::vector<Handle>& windows);
    // One window's facts: from the enumeration's snapshot while one runs, else asked afresh.
    Facts factsFor(Handle window);

    // geometry.cpp
    // The geometries of the snapshot's windows, in one batch, for frame() while the
    // enumeration that holds the snapshot runs.
    void readFrames(const std::unordered_map<Handle, Facts>& snapshot);
    // The two extents properties' atoms.
    ExtentAtoms extentAtoms() const { return {atoms_.frameExtents, atoms_.shadowExtents}; }

    // Whether a _NET_WM_WINDOW_TYPE says dock or desktop: the desktop's own window.
    bool desktopType(const Property& type) const;

    // raise.cpp
    // Whether no ordinary window stands above window in the server's stacking order.
    bool onTop(Handle window);

    // activity.cpp
    // The _NET_WM_PID of the snapshot's windows, in one batch, for processId() while the
    // enumeration that holds the snapshot runs.
    void readPids(const std::unordered_map<Handle, Facts>& snapshot);
    // Whether an event is one of the root's that awaitChange returns on.
    bool tellsOfChange(const xcb_generic_event_t* event) const;

    xcb_connection_t* c_ = nullptr;
    Handle root_ = 0;
    std::uint64_t roundTrips_ = 0;
    int settleTimeoutMs_ = 1000;
    int settleQuietMs_ = 200;
    std::uint64_t settleGiveUps_ = 0;

    struct Atoms {
        std::uint32_t supportingWmCheck, clientListStacking, clientList, netWmName, utf8String,
            wmName, wmClass, wmState, netWmState, netWmStateHidden, netWmStateAbove,
            netWmWindowType, typeDesktop, typeDock, frameExtents, shadowExtents, moveResizeWindow,
            activeWindow, compoundText, netWmPid;
    } atoms_{};

    // The snapshot the per-window operations answer from while an enumeration runs.
    Snapshot<std::unordered_map<Handle, Facts>> snapshot_;
    // Enumerations begun, and the one whose geometries frames_ holds (not ok for a gone window).
    std::uint64_t enumerations_ = 0;
    std::uint64_t framesRead_ = 0;
    std::unordered_map<Handle, Geometry> frames_;
    // Likewise for the process ids (0 for none), read only when one is asked for.
    std::uint64_t pidsRead_ = 0;
    std::unordered_map<Handle, std::uint32_t> pids_;
    // Whether the root's changes are selected on this connection, and whether one arrived
    // since awaitChange last returned.
    bool listening_ = false;
    bool changeHeard_ = false;
};

} // namespace winsys::x11
