// SPDX-License-Identifier: MIT
// gnome_backend.h: the window operations in a GNOME Shell Wayland session, through the utility's
// own shell extension.
#pragma once

#include "shell_bus.h"
#include "winsys/identity.h"
#include "winsys/snapshot_backend.h"
#include "winsys/winsys.h"
#include "winsys/xwayland/xwayland_names.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace winsys::gnome {

// One window as the extension reports it.
struct GnomeWindow : xwayland::XWaylandWindow {
    std::uint64_t id = 0; // mutter's window id, stable for the window's life
    bool onWorkspace = false;
    bool shell = false; // the desktop or a dock, which belong to the desktop shell
};

// Wayland-native and XWayland windows alike, as mutter manages them. One call per refresh
// returns every window at once; a handle is a small number standing for mutter's window id.
class GnomeBackend final : public SnapshotBackend<GnomeWindow> {
public:
    using Window = GnomeWindow;

    // Finds the extension on the session bus. On failure returns null and, when error is
    // given, a sentence saying why.
    static std::unique_ptr<GnomeBackend> open(std::string* error,
                                              const Identity& own = kOwnIdentity);

    Reason failure() override;

    // How long a call may take to answer, and how long a resize may take to be carried out
    // by the client (milliseconds).
    void setTimeouts(int callMs, int settleMs) {
        callTimeoutMs_ = callMs;
        settleTimeoutMs_ = settleMs;
    }
    // awaitChange is the base's bounded poll: the extension sends no signals, and the backend
    // would have to poll one loaded before an upgrade anyway.

    std::uint64_t roundTrips() const { return bus_->roundTrips() + xwayland_.roundTrips(); }
    // Resizes that did not read back within their bound.
    std::uint64_t unsettled() const { return unsettled_; }

private:
    GnomeBackend(std::unique_ptr<ShellBus> bus, const Identity& own)
        : SnapshotBackend(own), bus_(std::move(bus)) {}
    // The whole snapshot, top first, names as the programs set them.
    bool list(std::vector<Window>& out) override;
    bool place(const std::uint64_t& id, int x, int y, int width, int height) override;
    bool bringToTop(const std::uint64_t& id) override;
    // After a call that got no answer: refused(DesktopWindow) when the window is the shell's.
    bool refusedIfShell(std::uint64_t id);

    std::unique_ptr<ShellBus> bus_;
    xwayland::XWaylandNames xwayland_;
    int callTimeoutMs_ = 2000;
    int settleTimeoutMs_ = 1000;
    std::uint64_t unsettled_ = 0;
};

// The extension's snapshot text as windows, top first; nullopt when it is no such list.
// Entries without a usable id are left out.
std::optional<std::vector<GnomeBackend::Window>> parseSnapshot(const std::string& text);

} // namespace winsys::gnome
