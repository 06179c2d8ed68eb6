// SPDX-License-Identifier: MIT
// sim_desktop.cpp: the simulated desktop's windows and stacking order.
#include "sim_desktop.h"

#include "winsys/window_id.h"

#include <algorithm>

namespace winsys::sim {

// Handles count up from next_ and are never reused, so a removed window's handle never comes back.
// push_back puts the window at the bottom, because windows_ is kept top first.
Handle SimDesktop::add(SimWindow window) {
    windows_.push_back({next_, std::move(window)});
    return next_++;
}

// Inserting at the front puts the window on top.
Handle SimDesktop::addOnTop(SimWindow window) {
    windows_.insert(windows_.begin(), {next_, std::move(window)});
    return next_++;
}

void SimDesktop::remove(Handle window) {
    // A handle no window has changes nothing.
    std::erase_if(windows_, [&](const Entry& e) { return e.handle == window; });
}

SimWindow* SimDesktop::window(Handle window) {
    for (auto& e : windows_)
        if (e.handle == window) return &e.window;
    return nullptr;
}

std::vector<Handle> SimDesktop::stacking() const {
    std::vector<Handle> out;
    for (const auto& e : windows_)
        out.push_back(e.handle);
    return out;
}

bool SimDesktop::enumerate(EnumCallback visit, std::intptr_t param) {
    // While not listable, visit is never called.
    if (!listable) return false;
    // A snapshot of the handles: callbacks and hooks may change the desktop meanwhile.
    for (Handle h : stacking()) {
        if (beforeVisit) beforeVisit(h);
        // A zero from visit ends the walk, but the enumeration still succeeds.
        if (!visit(h, param)) break;
    }
    return true;
}

bool SimDesktop::title(Handle h, std::string& out) {
    const SimWindow* w = window(h);
    // An empty title counts as none. className, by contrast, succeeds even when empty.
    if (!w || w->title.empty()) return false;
    out = w->title;
    return true;
}

bool SimDesktop::className(Handle h, std::string& out) {
    const SimWindow* w = window(h);
    if (!w) return false;
    out = w->className;
    return true;
}

bool SimDesktop::iconic(Handle h) {
    const SimWindow* w = window(h);
    return w && w->iconic;
}

bool SimDesktop::visible(Handle h) {
    const SimWindow* w = window(h);
    return w && w->visible;
}

Handle SimDesktop::find(const char* cls, const std::string& title) {
    for (const auto& e : windows_)
        if (e.window.title == title && (!cls || e.window.className == cls)) return e.handle;
    return 0;
}

bool SimDesktop::frame(Handle h, Rect& out) {
    const SimWindow* w = window(h);
    if (!w) return false;
    out = w->rect;
    return true;
}

bool SimDesktop::moveResize(Handle h, int x, int y, int width, int height, bool) {
    clearRefusal();
    SimWindow* w = window(h);
    if (!w) return false;
    // A refusal or a missing window leaves rect and moveCount as they were. The repaint flag is
    // ignored.
    if (w->desktopsOwn) return refused(Refusal::DesktopWindow);
    w->rect = {x, y, farEdge(x, width), farEdge(y, height)};
    ++moveCount;
    return true;
}

bool SimDesktop::raise(Handle h) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const Entry& e) { return e.handle == h; });
    clearRefusal();
    if (it == windows_.end()) return false;
    if (it->window.desktopsOwn) return refused(Refusal::DesktopWindow);
    // Rotating moves only the found entry to the front and keeps the rest in order. For example,
    // raising C in A,B,C gives C,A,B.
    std::rotate(windows_.begin(), it, it + 1);
    active = h;
    ++raiseCount;
    return true;
}

// The handle itself, in hexadecimal as X11 window ids are written.
std::string SimDesktop::windowId(Handle h) {
    // A handle with no live window gives an empty string.
    return window(h) ? hexId(h) : std::string();
}

Handle SimDesktop::windowById(const std::string& id) {
    const auto wanted = idFromText<Handle>(id);
    // Text that does not parse, or names no live window, gives 0.
    return wanted && window(*wanted) ? *wanted : 0;
}

bool SimDesktop::processId(Handle h, std::uint32_t& out) {
    const SimWindow* w = window(h);
    // A pid of 0 means unknown and gives false.
    if (!w || w->pid == 0) return false;
    out = w->pid;
    return true;
}

Handle SimDesktop::activeWindow() {
    // active may still name a removed window, which reads as 0.
    return window(active) ? active : 0;
}

void SimDesktop::awaitChange(int timeoutMs) {
    // The hook replaces the wait entirely.
    if (onAwaitChange)
        onAwaitChange(timeoutMs);
    else
        Backend::awaitChange(timeoutMs);
}

} // namespace winsys::sim
