// SPDX-License-Identifier: MIT
// winsys.h: the window operations the utility uses, over one process-wide backend.
#pragma once

#include "winsys/reason.h"

#include <cstdint>
#include <memory>
#include <string>

namespace winsys {

// An opaque window identity; 0 means none. X11 window ids are 32-bit.
using Handle = std::uint32_t;

// A window's outer frame in screen coordinates.
struct Rect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Why a move or a raise left a window that is there as it was. A reason, never a sentence:
// the layer above words it for the user.
enum class Refusal {
    None,          // nothing was refused (done, or the window is gone, or nothing answered)
    DesktopWindow, // the desktop's own window: a dock or panel, the desktop, the shell's own
};

// Called once per top-level window; a zero result stops the enumeration.
using EnumCallback = int (*)(Handle window, std::intptr_t param);

// What a window system has to supply. Backends answer with whole values; cutting
// into caller buffers happens once, in the free functions below.
class Backend {
public:
    virtual ~Backend() = default;

    // Calls visit for every top-level window, top of the stacking order first,
    // while it returns non-zero. Returns false only when nothing could be listed.
    virtual bool enumerate(EnumCallback visit, std::intptr_t param) = 0;
    // The title bytes (UTF-8 on X11); false for none or a vanished window.
    virtual bool title(Handle window, std::string& out) = 0;
    virtual bool className(Handle window, std::string& out) = 0;
    virtual bool iconic(Handle window) = 0;
    virtual bool visible(Handle window) = 0;
    // First window in enumeration order whose whole title equals title, and whose
    // class equals className when one is given; 0 for none.
    virtual Handle find(const char* className, const std::string& title) = 0;
    // The outer frame; false (and out untouched) for a vanished window.
    virtual bool frame(Handle window, Rect& out) = 0;
    // Gives the outer frame this position and size. The desktop's own windows are left
    // alone: false, and refusal() says so.
    virtual bool moveResize(Handle window, int x, int y, int width, int height, bool repaint) = 0;
    // Puts the window on top of the stacking order; the desktop's own windows are left alone.
    virtual bool raise(Handle window) = 0;
    // Why the last moveResize or raise answered false; None after one that refused nothing.
    virtual Refusal refusal() const { return refusal_; }

    // After an enumeration that listed nothing: why, as a code and its English detail (the
    // program words it for the user); Code::none when the backend cannot tell.
    virtual Reason failure() { return {}; }
    // The backend's own connection to the display server the program's window is drawn on
    // (its socket), for start-up to tell whether that server went away; -1 for none.
    virtual int displayConnection() const { return -1; }
    // The window system's own name for the window, stable for its life (an X11 window id, a
    // compositor's window id, a Windows handle), as text; empty for 0 or a handle the backend
    // never gave. For scripts, which keep a window across runs of the program.
    virtual std::string windowId(Handle window) = 0;
    // The listed window that id names now; 0 for none (malformed, gone, never there).
    virtual Handle windowById(const std::string& id) = 0;
    // The id of the process that drew the window, where the window system knows it (X11's
    // _NET_WM_PID, a compositor's client, the owning process on Windows); false when it does
    // not say, and for a vanished window. A window system may be wrong: X11's is the client's
    // own claim.
    virtual bool processId(Handle window, std::uint32_t& out) = 0;
    // The top-level window that has the keyboard focus, as the window system says; 0 when none
    // has it or the window system does not say.
    virtual Handle activeWindow() = 0;
    // Returns once the window system has said that its windows may have changed, or after at
    // most timeoutMs; a backend that hears nothing returns after a short poll interval. For
    // callers that wait for a window to appear, and read again after each return.
    virtual void awaitChange(int timeoutMs);

protected:
    // moveResize and raise start with this: nothing refused yet.
    void clearRefusal() { refusal_ = Refusal::None; }
    // Notes why moveResize or raise leaves the window alone; returns false, their answer.
    bool refused(Refusal why) {
        refusal_ = why;
        return false;
    }

private:
    Refusal refusal_ = Refusal::None;
};

// Installs the backend every operation goes to, replacing any earlier one; returns it.
Backend& install(std::unique_ptr<Backend> backend);
// The installed backend; operations without one act as if no window existed.
Backend* installed();

bool EnumWindows(EnumCallback callback, std::intptr_t param);
// Copies at most maxCount - 1 title bytes and a NUL, never cutting a UTF-8 character;
// returns the number of bytes copied (0 for no title).
int GetWindowTextA(Handle window, char* buffer, int maxCount);
bool IsIconic(Handle window);
bool IsWindowVisible(Handle window);
int GetClassNameA(Handle window, char* buffer, int maxCount);
// className may be null (any class). An empty title finds no window.
Handle FindWindowA(const char* className, const char* title);
bool GetWindowRect(Handle window, Rect* rect);
bool MoveWindow(Handle window, int x, int y, int width, int height, bool repaint);
bool BringWindowToTop(Handle window);
// Why the last MoveWindow or BringWindowToTop that answered false left its window alone.
Refusal LastRefusal();

// The installed backend's stable id of a window, and the window an id names; empty and 0
// without a backend.
std::string WindowId(Handle window);
Handle WindowById(const std::string& id);
// The installed backend's process id of a window (false without one or where unknown), the
// active window (0 for none), and a wait for the windows to change (at most timeoutMs).
bool WindowProcessId(Handle window, std::uint32_t* processId);
Handle ActiveWindow();
void AwaitChange(int timeoutMs);
// How long a backend that hears nothing of changes sleeps in awaitChange, at most.
inline constexpr int kChangePollMs = 100;

// v saturated to the 32-bit range: the one narrowing of 64-bit frame arithmetic.
std::int32_t saturated(std::int64_t v);
// v kept within [lo, hi]; hi wins where the bounds cross (a frame wider than the room it has).
inline std::int64_t clamped(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return v < lo ? (lo > hi ? hi : lo) : v > hi ? hi : v;
}

// Width and height of a frame, saturated to the 32-bit range instead of overflowing.
std::int32_t widthOf(const Rect& r);
std::int32_t heightOf(const Rect& r);
// x + extent, saturated likewise: the far edge of a frame placed at x.
std::int32_t farEdge(std::int32_t x, std::int32_t extent);

} // namespace winsys
