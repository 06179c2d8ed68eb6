// SPDX-License-Identifier: MIT
// win32_backend.cpp: the nine operations over user32, UTF-16 at its boundary and WTF-8 inside.
#include "win32_backend.h"

#include "text/wtf8.h"
#include "visible_frame.h"
#include "winsys/settle.h"
#include "winsys/window_id.h"

#include <windows.h>

#include <dwmapi.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace winsys::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "user32's texts are 16-bit units");

namespace {

// 64-bit Windows keeps window handles meaningful in 32 bits for 32-bit programs' sake:
// truncating one is safe, and widening back sign-extends.
Handle toHandle(HWND hwnd) {
    return static_cast<Handle>(reinterpret_cast<std::uintptr_t>(hwnd));
}
HWND toHwnd(Handle h) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(h)));
}

std::u16string_view view(const std::wstring& w) {
    return {reinterpret_cast<const char16_t*>(w.data()), w.size()};
}
Rect fromRECT(const RECT& r) {
    return {static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top),
            static_cast<std::int32_t>(r.right), static_cast<std::int32_t>(r.bottom)};
}

bool windowRect(HWND hwnd, Rect& out) {
    RECT r;
    if (!::GetWindowRect(hwnd, &r)) return false;
    out = fromRECT(r);
    return true;
}

// The whole window text. For another process's window GetWindowTextW reads what user32
// holds and sends nothing, so a hung program cannot stall it.
bool windowText(HWND hwnd, std::wstring& out) {
    int size = ::GetWindowTextLengthW(hwnd) + 1;
    if (size < 256) size = 256;
    for (;;) {
        std::wstring buffer(static_cast<std::size_t>(size), L'\0');
        const int n = ::GetWindowTextW(hwnd, buffer.data(), size);
        if (n <= 0) return false;
        // A text that fills the buffer may have been cut (it can grow between the calls).
        if (n < size - 1) {
            buffer.resize(static_cast<std::size_t>(n));
            out = std::move(buffer);
            return true;
        }
        size *= 2;
    }
}

bool ownThread(HWND hwnd) {
    return ::GetWindowThreadProcessId(hwnd, nullptr) == ::GetCurrentThreadId();
}

// The windows in front of hwnd that a raise puts it above: all but the topmost ones.
std::vector<HWND> inFront(HWND hwnd) {
    std::vector<HWND> out;
    for (HWND w = ::GetWindow(hwnd, GW_HWNDPREV); w; w = ::GetWindow(w, GW_HWNDPREV))
        if (!(::GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST)) out.push_back(w);
    return out;
}

// Whether a raise is done: none of the windows that were in front are in front any more.
// Windows made meanwhile may rightly stand above it.
bool passed(HWND hwnd, const std::vector<HWND>& before) {
    for (HWND w : inFront(hwnd))
        if (std::find(before.begin(), before.end(), w) != before.end()) return false;
    return true;
}

// The desktop's own windows: the desktop (Progman, and the WorkerW windows Explorer draws the
// wallpaper in) and the taskbars (the main one and those on other monitors).
bool desktopsOwn(HWND hwnd) {
    wchar_t buffer[32];
    const int n = ::GetClassNameW(hwnd, buffer, 32);
    if (n <= 0) return false;
    const std::wstring_view cls(buffer, static_cast<std::size_t>(n));
    return cls == L"Progman" || cls == L"WorkerW" || cls == L"Shell_TrayWnd" ||
           cls == L"Shell_SecondaryTrayWnd";
}

} // namespace

std::optional<Rect> dwmExtendedFrameBounds(Handle window) {
    RECT r;
    if (::DwmGetWindowAttribute(toHwnd(window), DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r) != S_OK)
        return std::nullopt;
    return fromRECT(r);
}

Win32Backend::Win32Backend() : Win32Backend(dwmExtendedFrameBounds) {}
Win32Backend::Win32Backend(DwmBounds dwm) : dwm_(std::move(dwm)) {}

bool Win32Backend::enumerate(EnumCallback visit, std::intptr_t param) {
    // user32 lists from a snapshot of its own; so does this, and the callback then runs
    // outside EnumWindows, free to change windows.
    std::vector<HWND> windows;
    const BOOL ok = ::EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));
    if (!ok && windows.empty()) return false;
    for (HWND hwnd : windows)
        if (!visit(toHandle(hwnd), param)) break;
    return true;
}

bool Win32Backend::title(Handle window, std::string& out) {
    std::wstring text;
    if (!windowText(toHwnd(window), text)) return false;
    out = text::wtf8FromUtf16(view(text));
    return true;
}

bool Win32Backend::className(Handle window, std::string& out) {
    wchar_t buffer[257]; // class names hold at most 256 characters
    const int n = ::GetClassNameW(toHwnd(window), buffer, 257);
    if (n <= 0) return false;
    out = text::wtf8FromUtf16(
        {reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n)});
    return true;
}

bool Win32Backend::iconic(Handle window) {
    return ::IsIconic(toHwnd(window)) != FALSE;
}

bool Win32Backend::visible(Handle window) {
    return ::IsWindowVisible(toHwnd(window)) != FALSE;
}

// Not FindWindowW: it compares titles without regard to case ("abc" finds "ABC"), and under
// wine it misses titles of a million characters. The same search, exact, in the same order.
Handle Win32Backend::find(const char* className, const std::string& title) {
    // Bytes that are no WTF-8 are no Windows text: no window has that title or class.
    const auto wantTitle = text::utf16FromWtf8(title);
    if (!wantTitle || wantTitle->empty()) return 0;
    std::optional<std::u16string> wantClass;
    if (className) {
        wantClass = text::utf16FromWtf8(className);
        if (!wantClass || wantClass->empty()) return 0;
    }
    struct Search {
        const std::u16string& title;
        const std::optional<std::u16string>& className;
        HWND found = nullptr;
    } search{*wantTitle, wantClass};
    ::EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(p);
            if (s.className) {
                wchar_t buffer[257];
                const int n = ::GetClassNameW(hwnd, buffer, 257);
                if (n <= 0 || std::u16string_view(reinterpret_cast<const char16_t*>(buffer),
                                                  static_cast<std::size_t>(n)) != *s.className)
                    return TRUE;
            }
            // The length first: most titles differ in it, and reading it costs less.
            if (static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) < s.title.size())
                return TRUE;
            std::wstring text;
            if (!windowText(hwnd, text) || view(text) != s.title) return TRUE;
            s.found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return toHandle(search.found);
}

bool Win32Backend::frame(Handle window, Rect& out) {
    Rect r;
    if (!windowRect(toHwnd(window), r)) return false;
    out = visibleFrame(r, dwm_ ? dwm_(window) : std::nullopt);
    return true;
}

bool Win32Backend::moveResize(Handle window, int x, int y, int width, int height, bool repaint) {
    clearRefusal();
    const HWND hwnd = toHwnd(window);
    Rect now;
    if (!windowRect(hwnd, now)) return false;
    if (desktopsOwn(hwnd)) return refused(Refusal::DesktopWindow);
    const Rect target = windowRectFor(x, y, width, height, now, dwm_ ? dwm_(window) : std::nullopt);
    const int w = widthOf(target), h = heightOf(target);
    if (ownThread(hwnd)) return ::MoveWindow(hwnd, target.Left, target.Top, w, h, repaint) != FALSE;

    // Another thread's window: a synchronous move would wait for that thread to answer,
    // forever if it hangs. Post the change and wait a bounded while for it.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS;
    if (!repaint) flags |= SWP_NOREDRAW;
    if (!::SetWindowPos(hwnd, nullptr, target.Left, target.Top, w, h, flags))
        return false; // refused (a more privileged program's window): left as it is
    settle(hwnd, [&] {
        Rect r;
        // A window that vanished meanwhile will never get there: stop waiting for it.
        return !windowRect(hwnd, r) || r == target;
    });
    // The window may refuse the size or be slow; the request has gone out all the same.
    return true;
}

bool Win32Backend::raise(Handle window) {
    clearRefusal();
    const HWND hwnd = toHwnd(window);
    if (!::IsWindow(hwnd)) return false;
    if (desktopsOwn(hwnd)) return refused(Refusal::DesktopWindow);
    if (ownThread(hwnd)) return ::BringWindowToTop(hwnd) != FALSE;
    // BringWindowToTop is SetWindowPos to the top, which waits for the window's thread.
    const std::vector<HWND> before = inFront(hwnd);
    if (!::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS))
        return false;
    settle(hwnd, [&] { return !::IsWindow(hwnd) || passed(hwnd, before); });
    return true;
}

// First lets the window's thread finish the posted request: it carries a raise out in steps
// (the Z order, then the activation, which raises once more), and another change made
// meanwhile would be overtaken by the later steps. A message sent after the request is
// handled after it, and SMTO_ABORTIFHUNG gives up at once on a thread known to hang (no
// SMTO_BLOCK: that thread may send to this one meanwhile, as activation does). Then
// polls: a change made by another thread has no event this thread could wait on without
// running its own message loop, which would re-enter the caller's window procedures.
bool Win32Backend::settle(HWND hwnd, const std::function<bool()>& done) {
    const SettleBound bound(settleTimeoutMs_);
    if (settleTimeoutMs_ > 0) {
        DWORD_PTR ignored;
        ::SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_NORMAL,
                              static_cast<UINT>(settleTimeoutMs_), &ignored);
    }
    const auto look = [&] { return done() ? Seen::there : Seen::notYet; };
    const auto pause = [](SettleClock::time_point) {
        ::Sleep(5);
        return false;
    };
    if (winsys::settle(bound, look, pause)) return true;
    ++settleGiveUps_;
    return false;
}

// --- stable ids -------------------------------------------------------------------------------

// The window handle (HWND), in hexadecimal as Windows' own tools show it.
std::string Win32Backend::windowId(Handle window) {
    return window == 0 ? std::string() : hexId(window);
}

// Only a top-level window: a handle may name a child control too.
Handle Win32Backend::windowById(const std::string& id) {
    const auto number = idFromText<Handle>(id);
    if (!number) return 0;
    const Handle wanted = *number;
    struct Search {
        Handle wanted;
        bool found = false;
    } search{wanted};
    ::EnumWindows(
        [](HWND hwnd, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            s->found = toHandle(hwnd) == s->wanted;
            return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? wanted : 0;
}

bool Win32Backend::processId(Handle window, std::uint32_t& out) {
    HWND hwnd = toHwnd(window);
    DWORD pid = 0;
    if (!hwnd || !::IsWindow(hwnd) || ::GetWindowThreadProcessId(hwnd, &pid) == 0 || pid == 0)
        return false;
    out = pid;
    return true;
}

Handle Win32Backend::activeWindow() {
    HWND foreground = ::GetForegroundWindow();
    HWND top = foreground ? ::GetAncestor(foreground, GA_ROOT) : nullptr;
    return top ? toHandle(top) : 0;
}

} // namespace winsys::win32
