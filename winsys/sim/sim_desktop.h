// SPDX-License-Identifier: MIT
// sim_desktop.h: a deterministic in-memory desktop that stands in for the window system in tests.
#pragma once

#include "winsys/winsys.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winsys::sim {

struct SimWindow {
    std::string title; // raw bytes, as a window system would report them
    std::string className;
    bool iconic = false;
    bool visible = true;
    Rect rect;
    bool desktopsOwn = false; // a dock or the desktop: never moved nor raised
    std::uint32_t pid = 0;    // the drawing process; 0 where the window system would not say
};

class SimDesktop final : public Backend {
public:
    // Adds a window below all existing ones, so windows enumerate in the order added.
    Handle add(SimWindow window);
    // Adds a window on top of the stacking order.
    Handle addOnTop(SimWindow window);
    void remove(Handle window);
    // The live window, or null once it is gone.
    SimWindow* window(Handle window);
    // Handles, top of the stacking order first.
    std::vector<Handle> stacking() const;

    // Runs before each window is handed to an enumeration callback; tests use it to
    // make windows vanish or change mid-refresh.
    std::function<void(Handle)> beforeVisit;

    // While false, every enumeration fails, as a window system's that cannot list does,
    // and failure() answers whyNot.
    bool listable = true;
    Reason whyNot;

    // The window with the keyboard focus; a raise gives it the focus, as most desktops' do.
    Handle active = 0;
    // Runs in place of awaitChange's wait, given its timeout, so that tests change the desktop
    // while a caller waits; without it awaitChange sleeps as a backend that hears nothing does.
    std::function<void(int)> onAwaitChange;

    // Counts of the changing operations, for tests that check nothing moved.
    int moveCount = 0;
    int raiseCount = 0;

    bool enumerate(EnumCallback visit, std::intptr_t param) override;
    bool title(Handle window, std::string& out) override;
    bool className(Handle window, std::string& out) override;
    bool iconic(Handle window) override;
    bool visible(Handle window) override;
    Handle find(const char* className, const std::string& title) override;
    bool frame(Handle window, Rect& out) override;
    bool moveResize(Handle window, int x, int y, int width, int height, bool repaint) override;
    bool raise(Handle window) override;
    Reason failure() override { return listable ? Reason() : whyNot; }
    std::string windowId(Handle window) override;
    Handle windowById(const std::string& id) override;
    bool processId(Handle window, std::uint32_t& out) override;
    Handle activeWindow() override;
    void awaitChange(int timeoutMs) override;

private:
    struct Entry {
        Handle handle;
        SimWindow window;
    };
    std::vector<Entry> windows_; // top first
    Handle next_ = 0x1000;
};

} // namespace winsys::sim
