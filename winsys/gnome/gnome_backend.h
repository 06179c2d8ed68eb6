// SPDX-License-Identifier: MIT
// gnome_backend.h: the window operations in a GNOME Shell Wayland session, through the utility's
// own shell extension.
#pragma once

#include "shell_bus.h"
#include "winsys/handle_table.h"
#include "winsys/identity.h"
#include "winsys/snapshot.h"
#include "winsys/winsys.h"
#include "winsys/xwayland/xwayland_names.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace winsys::gnome {

// Wayland-native and XWayland windows alike, as mutter manages them. One call per refresh
// returns every window at once; a handle is a small number standing for mutter's window id.
class GnomeBackend final : public Backend {
public:
    // Finds the extension on the session bus. On failure returns null and, when error is
    // given, a sentence saying why.
    static std::unique_ptr<GnomeBackend> open(std::string* error,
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

    // How long a call may take to answer, and how long a resize may take to be carried out
    // by the client (milliseconds).
    void setTimeouts(int callMs, int settleMs) {
        callTimeoutMs_ = callMs;
        settleTimeoutMs_ = settleMs;
    }
    // True once the shell has gone; every operation then answers as if no window existed.
    bool gone() const { return bus_->gone(); }
    std::uint64_t roundTrips() const { return bus_->roundTrips() + xwayland_.roundTrips(); }
    // Resizes that did not read back within their bound.
    std::uint64_t unsettled() const { return unsettled_; }
    int fd() const { return bus_->fd(); }
    bool poll() { return bus_->poll(); }

    // One window as the extension reports it.
    struct Window {
        std::uint64_t id = 0; // mutter's window id, stable for the window's life
        std::string title;
        std::string wmClass;
        bool minimized = false;
        bool onWorkspace = false;
        bool shell = false;    // the desktop or a dock, which belong to the desktop shell
        std::uint32_t x11 = 0; // the X11 window id of an XWayland window
        Rect frame;
    };
    // The whole snapshot, top first; false when the shell did not answer.
    bool snapshot(std::vector<Window>& out);
    Handle handleFor(std::uint64_t id) { return handles_.handleOf(id); }

private:
    GnomeBackend(std::unique_ptr<ShellBus> bus, const Identity& own)
        : bus_(std::move(bus)), own_(own) {}
    const Window* lookUp(Handle window, std::vector<Window>& fresh);
    const std::vector<Window>& windows(std::vector<Window>& fresh);

    std::unique_ptr<ShellBus> bus_;
    Identity own_;
    HandleTable<std::uint64_t> handles_;
    xwayland::XWaylandNames xwayland_;
    int callTimeoutMs_ = 2000;
    int settleTimeoutMs_ = 1000;
    std::uint64_t unsettled_ = 0;
    // The snapshot the per-window operations answer from while an enumeration runs.
    Snapshot<std::vector<Window>> snapshot_;
};

// The extension's snapshot text as windows, top first; nullopt when it is no such list.
// Entries without a usable id are left out.
std::optional<std::vector<GnomeBackend::Window>> parseSnapshot(const std::string& text);

} // namespace winsys::gnome
