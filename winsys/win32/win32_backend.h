// SPDX-License-Identifier: MIT
// win32_backend.h: the window operations on Windows, straight over user32.
#pragma once

#include "winsys/winsys.h"

#include <cstdint>
#include <functional>
#include <optional>

struct HWND__; // <windows.h>'s HWND, without its macros in every includer

namespace winsys::win32 {

class Win32Backend final : public Backend {
public:
    // How the visible frame is asked for: DWM's extended frame bounds of a window, or nullopt
    // where DWM does not answer. Tests stand in for DWM with their own.
    using DwmBounds = std::function<std::optional<Rect>(Handle)>;

    Win32Backend();
    explicit Win32Backend(DwmBounds dwm);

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
    // GetWindowThreadProcessId's process.
    bool processId(Handle window, std::uint32_t& out) override;
    // The foreground window, or the top-level window that holds it.
    Handle activeWindow() override;
    // awaitChange is the base's bounded poll: SetWinEventHook tells only a thread that pumps
    // messages, which the console program has none of while it waits.

    // How long, at most, MoveWindow and BringWindowToTop wait for another thread's window to
    // carry the change out (milliseconds). Zero posts the change and returns at once.
    void setSettleTimeout(int milliseconds) { settleTimeoutMs_ = milliseconds; }
    // How often such a wait ended without the window getting there (hung, refusing, slow).
    std::uint64_t unsettled() const { return settleGiveUps_; }

private:
    bool settle(HWND__* window, const std::function<bool()>& done);

    DwmBounds dwm_;
    int settleTimeoutMs_ = 1000;
    std::uint64_t settleGiveUps_ = 0;
};

// DWM's extended frame bounds of the window, or nullopt where DWM does not answer (wine,
// composition off, a vanished window).
std::optional<Rect> dwmExtendedFrameBounds(Handle window);

} // namespace winsys::win32
