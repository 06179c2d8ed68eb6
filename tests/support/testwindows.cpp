// SPDX-License-Identifier: MIT
// testwindows.cpp: makes real top-level windows with chosen titles, classes, frames and states
// for the Windows tests, as another program's windows.
//
// Commands come from stdin, one per line; every command answers exactly one line on stdout,
// "ok ..." or "error ...". Texts are WTF-8 with %XX escapes; handles are decimal. The verbs and
// keys are testclient's, for the same actions.
//
//   create name=T class=C x=X y=Y w=W h=H   a window with this outer frame, shown; "ok HANDLE"
//   minimise H | hide H | show H | raise H | destroy H
//   focus H                        SetForegroundWindow from the window's own thread; "error"
//                                  when Windows does not make it the foreground window
//   rect H                         GetWindowRect as this program sees it; "ok L T R B"
//   retitle H TITLE                SetWindowTextW
//   refuse H                       from now on the window keeps its place and size
//   hang H                         the window's thread stops answering until wake or quit
//   wake                           every hung thread answers again
//   quit
//
// Each window has a thread of its own, so one can hang while the others answer.
#include "tests/support/escape.h"
#include "text/wtf8.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

enum : UINT { kDo = WM_APP + 1 };
enum Action : WPARAM { Minimise, Hide, Show, Raise, Focus, Destroy, Refuse, Hang };

std::atomic<HANDLE> release; // set at wake and quit: hung threads go on
std::mutex classesMutex;     // class registration is per process
std::set<std::u16string> registered;
thread_local bool refusing = false;

// An escaped WTF-8 text as UTF-16; nothing for bytes that are not WTF-8.
std::optional<std::u16string> unescape(const std::string& word) {
    return text::utf16FromWtf8(testsupport::unescape(word));
}

const wchar_t* wide(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    switch (message) {
    case kDo:
        switch (static_cast<Action>(w)) {
        case Minimise:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 1;
        case Hide:
            ShowWindow(hwnd, SW_HIDE);
            return 1;
        case Show:
            ShowWindow(hwnd, SW_SHOWNOACTIVATE);
            return 1;
        case Raise:
            // As a program brings its own window forward.
            return BringWindowToTop(hwnd);
        case Focus:
            // As a program that the user switched to brings itself forward.
            return SetForegroundWindow(hwnd) && GetForegroundWindow() == hwnd;
        case Destroy:
            DestroyWindow(hwnd);
            return 1;
        case Refuse:
            refusing = true;
            return 1;
        case Hang: {
            const HANDLE until = release; // wake replaces it for the hangs after
            SetEvent(reinterpret_cast<HANDLE>(l));
            WaitForSingleObject(until, INFINITE);
            return 1;
        }
        }
        return 0;
    case WM_WINDOWPOSCHANGING:
        if (refusing) reinterpret_cast<WINDOWPOS*>(l)->flags |= SWP_NOMOVE | SWP_NOSIZE;
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

struct Request {
    std::u16string title, className;
    int x, y, width, height;
    HWND made = nullptr;
    HANDLE ready;
};

DWORD WINAPI windowThread(void* p) {
    auto& r = *static_cast<Request*>(p);
    {
        std::lock_guard lock(classesMutex);
        if (registered.insert(r.className).second) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = windowProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = wide(r.className);
            RegisterClassExW(&wc);
        }
    }
    r.made =
        CreateWindowExW(0, wide(r.className), wide(r.title), WS_OVERLAPPEDWINDOW, r.x, r.y, r.width,
                        r.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (r.made) ShowWindow(r.made, SW_SHOWNOACTIVATE);
    SetEvent(r.ready);
    if (!r.made) return 1;
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}

HWND toHwnd(unsigned long h) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(h)));
}

std::string run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "create") {
        std::map<std::string, std::string> keys = testsupport::options(in);
        for (const char* key : {"x", "y", "w", "h"})
            if (!keys.count(key)) return "error bad create";
        Request r{};
        r.x = std::atoi(keys["x"].c_str());
        r.y = std::atoi(keys["y"].c_str());
        r.width = std::atoi(keys["w"].c_str());
        r.height = std::atoi(keys["h"].c_str());
        // options() has unescaped the values already.
        const auto t = text::utf16FromWtf8(keys["name"]), c = text::utf16FromWtf8(keys["class"]);
        if (!t || !c) return "error bad create";
        r.title = *t;
        r.className = *c;
        r.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE thread = CreateThread(nullptr, 0, windowThread, &r, 0, nullptr);
        WaitForSingleObject(r.ready, INFINITE);
        CloseHandle(r.ready);
        CloseHandle(thread);
        if (!r.made) return "error CreateWindowExW " + std::to_string(GetLastError());
        return "ok " +
               std::to_string(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(r.made)));
    }
    unsigned long h = 0;
    in >> h;
    const HWND hwnd = toHwnd(h);
    if (cmd == "rect") {
        RECT r;
        if (!GetWindowRect(hwnd, &r)) return "error no window";
        return "ok " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
               std::to_string(r.right) + " " + std::to_string(r.bottom);
    }
    if (cmd == "retitle") {
        std::string title;
        in >> title;
        const auto t = unescape(title);
        if (!t) return "error bad title";
        return SetWindowTextW(hwnd, wide(*t)) ? "ok" : "error SetWindowTextW";
    }
    if (cmd == "wake") {
        // The old event stays open and set: a thread may not have reached its wait yet.
        SetEvent(release.exchange(CreateEventW(nullptr, TRUE, FALSE, nullptr)));
        return "ok";
    }
    if (cmd == "hang") {
        HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        PostMessageW(hwnd, kDo, Hang, reinterpret_cast<LPARAM>(entered));
        WaitForSingleObject(entered, INFINITE);
        CloseHandle(entered);
        return "ok";
    }
    const struct {
        const char* name;
        Action action;
    } actions[] = {{"minimise", Minimise}, {"hide", Hide},   {"show", Show},
                   {"raise", Raise},       {"focus", Focus}, {"destroy", Destroy},
                   {"refuse", Refuse}};
    for (const auto& a : actions)
        if (cmd == a.name) {
            if (!IsWindow(hwnd)) return "error no window";
            const LRESULT done = SendMessageW(hwnd, kDo, a.action, 0);
            return a.action != Focus || done ? "ok" : "error not the foreground window";
        }
    return "error unknown command " + cmd;
}

} // namespace

int main() {
    release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "quit") break;
        std::cout << run(line) << std::endl;
    }
    SetEvent(release);
    ExitProcess(0);
}
