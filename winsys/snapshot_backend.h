// SPDX-License-Identifier: MIT
// snapshot_backend.h: the read operations, written once, for backends that read every window in
// one answer per refresh (KWin, GNOME Shell, sway).
#pragma once

#include "winsys/handle_table.h"
#include "winsys/identity.h"
#include "winsys/snapshot.h"
#include "winsys/window_id.h"
#include "winsys/winsys.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace winsys {

// What the read operations answer about one window. A backend's record of a window derives
// from it and adds an `id` (the window system's own, for the handle table) and what its own
// operations need.
struct WindowFacts {
    std::string title;     // as the program set it; empty for none
    std::string className; // as the list's rules see it (Identity::classOf); empty for none
    bool minimised = false;
    bool visible = false;  // shown: not hidden, on a workspace shown, no part of the shell
    Rect frame;            // the outer frame
    std::uint32_t pid = 0; // the drawing process, as the window system says; 0 where it does not
    bool active = false;   // has the keyboard focus
};

// A backend over one listing per refresh. It supplies list(), place() and bringToTop(); the
// handle table, the snapshot held while an enumeration runs, the reads over it (or over a
// fresh listing outside one) and the smallest frame are here. Window: a WindowFacts with an id.
template <class Window, class Id = decltype(Window::id), class Hash = std::hash<Id>>
class SnapshotBackend : public Backend {
public:
    bool enumerate(EnumCallback visit, std::intptr_t param) final {
        Held held;
        if (!visit || !list(held.windows)) return false;
        std::vector<Handle> order;
        order.reserve(held.windows.size());
        for (std::size_t i = 0; i < held.windows.size(); ++i) {
            const Handle h = handles_.handleOf(held.windows[i].id);
            // A window listed twice is visited once, as it first stands.
            if (h == 0 || !held.at.emplace(h, i).second) continue;
            order.push_back(h);
        }
        const auto hold = snapshot_.hold(held);
        for (Handle h : order)
            if (visit(h, param) == 0) break;
        return true;
    }
    bool title(Handle window, std::string& out) final {
        return read(window, [&](const Window& w) {
            out = w.title;
            return !out.empty();
        });
    }
    bool className(Handle window, std::string& out) final {
        return read(window, [&](const Window& w) {
            out = w.className;
            return !out.empty();
        });
    }
    bool iconic(Handle window) final {
        return read(window, [](const Window& w) { return w.minimised; });
    }
    bool visible(Handle window) final {
        return read(window, [](const Window& w) { return w.visible; });
    }
    Handle find(const char* className, const std::string& title) final {
        std::vector<Window> fresh;
        const std::vector<Window>* from = listing(fresh);
        if (!from || title.empty()) return 0;
        for (const Window& w : *from) {
            if (w.title != title || (className && w.className != className)) continue;
            return handles_.handleOf(w.id);
        }
        return 0;
    }
    bool processId(Handle window, std::uint32_t& out) final {
        return read(window, [&](const Window& w) {
            out = w.pid;
            return w.pid != 0;
        });
    }
    Handle activeWindow() final {
        std::vector<Window> fresh;
        const std::vector<Window>* from = listing(fresh);
        if (!from) return 0;
        for (const Window& w : *from)
            if (w.active) return handles_.handleOf(w.id);
        return 0;
    }
    bool frame(Handle window, Rect& out) final {
        const auto take = [&](const Window& w) {
            out = w.frame;
            return true;
        };
        // A window moved while the enumeration runs is read afresh: its snapshot is the frame
        // it had before.
        const Held* held = snapshot_.current();
        if (!held || !held->moved.count(window)) return read(window, take);
        const Id* id = handles_.idOf(window);
        Window w;
        return id && fresh(*id, w) && take(w);
    }
    bool moveResize(Handle window, int x, int y, int width, int height, bool /*repaint*/) final {
        clearRefusal();
        const Id* id = handles_.idOf(window);
        // As on X11, there are no empty or negative frames; a compositor keeps a frame at
        // least as large as its decoration or its client allows, and the backend's wait for
        // the frame then ends at its bound. Nothing beyond what X11 carries either: any window
        // may be an XWayland client, and a compositor's own sums (a far edge near 2^31)
        // would overflow.
        if (!id) return false;
        if (const Held* held = snapshot_.current()) held->moved.insert(window);
        return place(*id, std::clamp(x, kPositionMin, kPositionMax),
                     std::clamp(y, kPositionMin, kPositionMax), std::clamp(width, 1, kSizeMax),
                     std::clamp(height, 1, kSizeMax));
    }
    bool raise(Handle window) final {
        clearRefusal();
        const Id* id = handles_.idOf(window);
        return id && bringToTop(*id);
    }

    // The window system's own id, as text (decimal for a number) and back.
    std::string windowId(Handle window) final {
        const Id* id = handles_.idOf(window);
        return id ? idText(*id) : std::string();
    }
    Handle windowById(const std::string& text) final {
        const std::optional<Id> id = idFromText<Id>(text);
        std::vector<Window> fresh;
        const std::vector<Window>* from = id ? listing(fresh) : nullptr;
        if (!from) return 0;
        for (const Window& w : *from)
            if (w.id == *id) return handles_.handleOf(w.id);
        return 0;
    }

    // The handle standing for a window system id, made on first sight and kept while the
    // backend lives; and back.
    Handle handleFor(const Id& id) { return handles_.handleOf(id); }
    const Id* idFor(Handle window) const { return handles_.idOf(window); }

    // The frames place() is asked for: what the X11 protocol carries.
    static constexpr int kPositionMin = -32768, kPositionMax = 32767, kSizeMax = 32767;

protected:
    // own names the utility's own windows.
    explicit SnapshotBackend(const Identity& own) : own_(own) {}

    // Every window, top of the stacking order first, each class as the list's rules see it
    // (own()); false when the window system did not answer.
    virtual bool list(std::vector<Window>& out) = 0;
    // Gives the window this outer frame (within the bounds above, width and height at least 1).
    // place() and bringToTop() leave the desktop's own windows alone: refused(DesktopWindow).
    virtual bool place(const Id& id, int x, int y, int width, int height) = 0;
    // Puts the window on top of the stacking order.
    virtual bool bringToTop(const Id& id) = 0;

    // The names of the utility's own windows.
    const Identity& own() const { return own_; }
    // The window as a fresh listing shows it; false when it is gone or nothing answered.
    bool fresh(const Id& id, Window& out) {
        std::vector<Window> windows;
        if (!list(windows)) return false;
        const auto it = std::find_if(windows.begin(), windows.end(),
                                     [&](const Window& w) { return w.id == id; });
        if (it == windows.end()) return false;
        out = std::move(*it);
        return true;
    }

private:
    struct Held {
        std::vector<Window> windows;
        std::unordered_map<Handle, std::size_t> at; // a handle's window in windows
        mutable std::unordered_set<Handle> moved;   // moved since the listing
    };

    // The running enumeration's windows, else a fresh listing in fresh; null when nothing
    // answered.
    const std::vector<Window>* listing(std::vector<Window>& fresh) {
        if (const Held* held = snapshot_.current()) return &held->windows;
        return list(fresh) ? &fresh : nullptr;
    }

    // answer(window) from the running enumeration's snapshot, else from a fresh listing;
    // false for a window neither holds.
    template <class Answer> bool read(Handle window, Answer answer) {
        if (const Held* held = snapshot_.current()) {
            const auto it = held->at.find(window);
            return it != held->at.end() && answer(held->windows[it->second]);
        }
        const Id* id = handles_.idOf(window);
        Window w;
        return id && fresh(*id, w) && answer(w);
    }

    Identity own_;
    HandleTable<Id, Hash> handles_;
    Snapshot<Held> snapshot_;
};

} // namespace winsys
