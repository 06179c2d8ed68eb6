// SPDX-License-Identifier: MIT
// contract.h: what a backend's test fixture supplies so that one suite checks the
// window operations on its window system.
//
// The suite (contract_tests.cpp) is linked with exactly one fixture file, which defines
// makeContractDesktop(). Before the first check the suite installs the backend the fixture's
// install() returns, as the application does at start-up, and then calls the operations
// through the free functions of winsys.h only. The fixture makes real windows of the
// desktop and changes them by the desktop's own means, never through winsys. Each check
// destroys the windows it made before the next one starts; other windows (the desktop's
// own, a window manager's) may be there too, so the suite looks only at its own.
#pragma once

#include "winsys/winsys.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace contract {

// One test window. title and className are the bytes the backend is expected to report:
// UTF-8 (on Windows WTF-8, so that unpaired surrogates can be asked for as ED A0 80 and
// the like); frame is the outer frame as the user sees it, in screen coordinates.
struct WindowWanted {
    std::string title;
    std::string className;
    winsys::Rect frame;
    // Shadows the window draws around frame inside its own window, and says it does, as GTK
    // windows with a header bar do on a composited X11 desktop; all zero for none.
    struct Shadows {
        int left = 0, right = 0, top = 0, bottom = 0;
    } shadows = {};
};

// Checks in which a backend may rightly behave otherwise. A fixture answers differs() with
// the reason, and the suite skips that check saying so.
enum class Difference {
    // A hidden window may drop out of the enumeration (X11 window managers take withdrawn
    // windows off their client list; user32 lists hidden windows).
    HiddenUnlisted,
    // Titles are byte strings that need not be UTF-8 (a lone 0xFF byte round-trips); not
    // on window systems whose titles are Unicode text.
    NonUnicodeTitles,
    // The window system cannot minimise (no window manager running).
    NoMinimise,
    // Stacking cannot be changed from outside the window's program by the desktop's own
    // means, so raiseByHand is not available.
    NoRaiseByHand,
    // While an enumeration runs, a window destroyed meanwhile may still report what it
    // had when the enumeration started (backends that read one snapshot per refresh).
    SnapshotDuringEnumeration,
    // The window system itself keeps only the start of a long title.
    LongTitlesCut,
    // The fixture cannot make a window of the desktop's own by the desktop's own means, so
    // makeDesktopsOwn is not available.
    NoDesktopsOwnWindows,
    // A window placed over another monitor stays on the monitor it was on: its frame reads
    // back as placed, but it is shown nowhere there.
    StaysOnItsMonitor,
};

// Why a Wayland-native test window's long title comes back cut, on every compositor: libwayland
// carries a request in at most 4 KiB, so Qt (which makes those windows) cuts a title to 1265
// characters before it sends it.
inline constexpr const char* kWaylandTitlesCut =
    "libwayland carries a request in at most 4 KiB, and Qt cuts a longer title to fit";

// The desktop's own windows a fixture can make: a dock (a panel, a taskbar) and the desktop.
enum class DesktopPart { Dock, Desktop };

class ContractDesktop {
public:
    virtual ~ContractDesktop() = default;

    // The backend's name for test output ("sim", "x11 openbox", "win32 wine").
    virtual std::string name() const = 0;
    // The backend the suite installs; called once, before any window is made.
    virtual std::unique_ptr<winsys::Backend> install() = 0;

    // Makes a real window (mapped, settled) of this title, class and outer frame, in front
    // of the ones made before; returns its handle as the installed backend knows it.
    virtual winsys::Handle make(const WindowWanted& wanted) = 0;
    // Each returns once the desktop has carried the change out.
    virtual void minimise(winsys::Handle window) = 0;
    virtual void hide(winsys::Handle window) = 0;
    virtual void destroy(winsys::Handle window) = 0;
    // Raises it by the desktop's own means (not through winsys).
    virtual void raiseByHand(winsys::Handle window) = 0;
    // Makes a window of the desktop's own of this part, titled wanted.title, by the desktop's
    // own means (a window type, a window class); where it stands is the desktop's choice.
    // Returns its handle as the installed backend knows it; destroy() takes it away.
    virtual winsys::Handle makeDesktopsOwn(DesktopPart, const WindowWanted&) { return 0; }
    // The outer frame as the desktop itself reports it, read without the backend; nullopt
    // when the fixture has no independent view (the suite then reads back through winsys).
    virtual std::optional<winsys::Rect> frameByHand(winsys::Handle) { return std::nullopt; }
    // Whether make() gives a window the shadows asked for; the suite skips the checks of
    // such windows where not.
    virtual bool makesShadows() const { return false; }
    // Makes the program that owns the window stop answering its window system until the
    // fixture is destroyed; false when the fixture cannot, and the suite skips the check.
    virtual bool hang(winsys::Handle) { return false; }
    // Whether shown is a title the desktop may give a window of this title that does not
    // answer: the title itself, unless the desktop marks such windows.
    virtual bool hungTitle(const std::string& shown, const std::string& title) const {
        return shown == title;
    }

    // The process that made the window, as the fixture knows it (it started that program);
    // nullopt where it cannot tell, and the suite skips the check.
    virtual std::optional<std::uint32_t> processByHand(winsys::Handle) { return std::nullopt; }
    // Gives the window the keyboard focus by the desktop's own means, returning once the desktop
    // has done it; false where the fixture cannot, and the suite skips the check.
    virtual bool focusByHand(winsys::Handle) { return false; }
    // The monitor left of the one the session started on, in screen coordinates as the desktop
    // has it; nullopt where the session made one monitor. By default the session's own report
    // (the tools/*-session scripts export it with TOLVARINSKETTA_MONITORS=2).
    virtual std::optional<winsys::Rect> leftMonitor() { return leftMonitorFromSession(); }

    // Why this backend must differ in a check, or nullopt when it need not.
    virtual std::optional<std::string> differs(Difference) const { return std::nullopt; }

protected:
    // TOLVARINSKETTA_LEFT_MONITOR=x,y,width,height; nullopt when unset or malformed.
    static std::optional<winsys::Rect> leftMonitorFromSession() {
        const char* text = std::getenv("TOLVARINSKETTA_LEFT_MONITOR");
        int x = 0, y = 0, w = 0, h = 0;
        char end = 0;
        if (!text || std::sscanf(text, "%d,%d,%d,%d%c", &x, &y, &w, &h, &end) != 4 || w <= 0 ||
            h <= 0)
            return std::nullopt;
        return winsys::Rect{x, y, x + w, y + h};
    }
};

} // namespace contract

// Defined once per backend test executable, by its fixture file. Called once per test
// program; the desktop lives until the program ends.
std::unique_ptr<contract::ContractDesktop> makeContractDesktop();
