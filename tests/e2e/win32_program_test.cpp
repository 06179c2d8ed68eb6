// SPDX-License-Identifier: MIT
// e2e_win32_test.cpp: the real tolvarinsketta.exe under wine, driven from this process as a user
// would (clicks at the controls' positions, typed characters), with another program's real
// windows, and checked from outside: through the windows' own rectangles, Z order and texts.
#include "tests/support/testwindows_client.h"
#include "text/wtf8.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using winsys::Rect;

std::wstring wide(const std::string& utf8) {
    const auto units = text::utf16FromWtf8(utf8);
    return units ? std::wstring(units->begin(), units->end()) : std::wstring();
}

std::string text(HWND hwnd) {
    // WM_GETTEXT, as any program can read another's controls.
    wchar_t buffer[512] = {};
    SendMessageTimeoutW(hwnd, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        5000, nullptr);
    return text::wtf8FromUtf16(reinterpret_cast<const char16_t*>(buffer));
}

std::wstring classOf(HWND hwnd) {
    wchar_t name[64] = {};
    GetClassNameW(hwnd, name, 64);
    return name;
}

// Waits patiently for what another process does; false when it did not happen in time.
bool eventually(const std::function<bool()>& holds, int milliseconds = 15000) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Sleep(20);
    }
    return true;
}

std::wstring besideThisProgram(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// The utility as a user starts it, and its controls as any other program finds them: by class,
// by text, and by their order in their parent.
class Utility {
public:
    Utility() {
        const std::wstring path = besideThisProgram(L"tolvarinsketta.exe");
        STARTUPINFOW si{};
        si.cb = sizeof si;
        std::wstring command = L"\"" + path + L"\"";
        if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &si, &process_))
            throw std::runtime_error("cannot start tolvarinsketta.exe");
        if (!eventually(
                [this] {
                    form = FindWindowW(L"THauptform", nullptr);
                    return form && IsWindowVisible(form);
                },
                60000))
            throw std::runtime_error("the utility's window did not appear");
        WaitForInputIdle(process_.hProcess, 10000);
        EnumChildWindows(form, collect, reinterpret_cast<LPARAM>(&children_));
    }
    ~Utility() {
        PostMessageW(form, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 15000) != WAIT_OBJECT_0)
            TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    Utility(const Utility&) = delete;
    Utility& operator=(const Utility&) = delete;

    DWORD pid() const { return process_.dwProcessId; }

    // The nth child of that class whose text is given (any text when null).
    HWND find(const wchar_t* cls, const char* shown = nullptr, int nth = 0) const {
        for (HWND c : children_)
            if (_wcsicmp(classOf(c).c_str(), cls) == 0 && (!shown || text(c) == shown) &&
                nth-- == 0)
                return c;
        throw std::runtime_error("no such control");
    }
    HWND button(const char* shown) const { return find(L"Button", shown); }
    HWND list() const { return find(L"ListBox"); }
    // An edit is the control right after its caption, in the "サイズ：" group.
    HWND edit(const char* caption) const {
        HWND group = find(L"Button", "サイズ：");
        for (HWND c : children_)
            if (GetParent(c) == group && _wcsicmp(classOf(c).c_str(), L"Static") == 0 &&
                text(c) == caption) {
                HWND e = GetWindow(c, GW_HWNDNEXT);
                if (_wcsicmp(classOf(e).c_str(), L"Edit") == 0) return e;
            }
        throw std::runtime_error("no edit");
    }
    // The current sizes: the right-aligned labels in the "現在のサイズ：" group.
    std::string shownSize(int which) const {
        HWND group = find(L"Button", "現在のサイズ：");
        int n = 0;
        for (HWND c : children_)
            if (GetParent(c) == group && (GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_RIGHT &&
                n++ == which)
                return text(c);
        throw std::runtime_error("no size label");
    }

    HWND form = nullptr;

private:
    static BOOL CALLBACK collect(HWND c, LPARAM out) {
        reinterpret_cast<std::vector<HWND>*>(out)->push_back(c);
        return TRUE;
    }
    PROCESS_INFORMATION process_{};
    std::vector<HWND> children_;
};

// A click is posted, as the mouse delivers it, so that a box the click opens does not hold
// up this process.
void clickAt(HWND control, int x, int y) {
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void click(HWND control) {
    RECT r;
    GetClientRect(control, &r);
    clickAt(control, r.right / 2, r.bottom / 2);
}

void clickRow(HWND list, int row) {
    const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
    clickAt(list, 10, (row - top) * height + height / 2);
}

// Replaces the edit's text by typing: everything selected, then one character at a time.
void typeInto(HWND edit, const std::string& typed) {
    click(edit);
    PostMessageW(edit, EM_SETSEL, 0, -1);
    for (wchar_t unit : wide(typed))
        PostMessageW(edit, WM_CHAR, unit, 1);
}

int rowOf(HWND list, const std::string& title) {
    const int n = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t row[512] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 511)
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(row));
        if (text::wtf8FromUtf16(reinterpret_cast<const char16_t*>(row)) == title) return i;
    }
    return -1;
}

// The message box a process shows, and what it says.
struct Box {
    HWND hwnd = nullptr;
    std::string title, message;
    bool stopIcon = false;
};

Box findBox(DWORD pid) {
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    EnumWindows(
        [](HWND w, LPARAM l) {
            auto* s = reinterpret_cast<Search*>(l);
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner == s->pid && classOf(w) == L"#32770" && IsWindowVisible(w)) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    Box box;
    if (!search.found) return box;
    box.hwnd = search.found;
    box.title = text(box.hwnd);
    for (HWND c = GetWindow(box.hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (_wcsicmp(classOf(c).c_str(), L"Static") != 0 || !IsWindowVisible(c)) continue;
        if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            box.stopIcon = SendMessageW(c, STM_GETICON, 0, 0) != 0;
        else if (!text(c).empty())
            box.message = text(c);
    }
    return box;
}

// The first of these windows in EnumWindows' order: the Z order, top first.
winsys::Handle topmostOf(const std::vector<winsys::Handle>& windows) {
    struct Search {
        const std::vector<winsys::Handle>* among;
        winsys::Handle found;
    } search{&windows, 0};
    EnumWindows(
        [](HWND w, LPARAM l) {
            auto* s = reinterpret_cast<Search*>(l);
            const auto h = static_cast<winsys::Handle>(reinterpret_cast<UINT_PTR>(w));
            for (winsys::Handle c : *s->among)
                if (c == h) {
                    s->found = h;
                    return FALSE;
                }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

const std::string kMemo = "メモ帳 - 無題";
const std::string kTerminal = "Terminal - user@host:~";

TEST(EndToEnd, AResizeAnUndoAndARaiseSeenFromOutside) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    const auto terminal = windows.create(kTerminal, "ConsoleWindowClass", {520, 120, 920, 320});
    Utility app;

    click(app.button("リスト更新"));
    ASSERT_TRUE(eventually([&] { return rowOf(app.list(), kMemo) >= 0; }));
    EXPECT_GE(rowOf(app.list(), kTerminal), 0);
    EXPECT_EQ(rowOf(app.list(), "Tolvarinsketta Ver. 0.2"), -1); // never itself

    clickRow(app.list(), rowOf(app.list(), kMemo));
    ASSERT_TRUE(eventually([&] { return app.shownSize(0) == "400"; })) << app.shownSize(0);
    EXPECT_EQ(app.shownSize(1), "300");

    click(app.button("実行時に手前に出す"));
    typeInto(app.edit("横"), "640");
    typeInto(app.edit("縦"), "480");
    click(app.button("サイズ変更"));
    ASSERT_TRUE(eventually([&] {
        return windows.rect(memo) == Rect{500, 100, 1140, 580};
    })) << "the frame is not 640×480 at its old corner";
    EXPECT_TRUE(eventually([&] { return app.shownSize(0) == "640"; }));
    EXPECT_EQ(app.shownSize(1), "480");
    // Raised above the terminal, which was made after it and stood above it.
    EXPECT_EQ(topmostOf({memo, terminal}), memo);

    click(app.button("元に戻す"));
    EXPECT_TRUE(eventually([&] { return windows.rect(memo) == Rect{500, 100, 900, 400}; }));
    EXPECT_TRUE(eventually([&] { return app.shownSize(0) == "400"; }));
    EXPECT_EQ(app.shownSize(1), "300");
    EXPECT_EQ(windows.rect(terminal), (Rect{520, 120, 920, 320})); // never touched
}

TEST(EndToEnd, TextThatIsNoNumberShowsTheErrorBoxAndMovesNothing) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    Utility app;
    click(app.button("リスト更新"));
    ASSERT_TRUE(eventually([&] { return rowOf(app.list(), kMemo) >= 0; }));
    clickRow(app.list(), rowOf(app.list(), kMemo));
    ASSERT_TRUE(eventually([&] { return app.shownSize(0) == "400"; }));

    typeInto(app.edit("横"), "6x0");
    click(app.button("サイズ変更"));
    Box box;
    ASSERT_TRUE(eventually([&] { return (box = findBox(app.pid())).hwnd != nullptr; }));
    EXPECT_EQ(box.title, "Tolvarinsketta");
    EXPECT_EQ(box.message, "'6x0' は整数ではありません.");
    EXPECT_TRUE(box.stopIcon);
    EXPECT_EQ(windows.rect(memo), (Rect{500, 100, 900, 400}));

    // Closed with its button, as a user closes it; the utility goes on.
    HWND ok = FindWindowExW(box.hwnd, nullptr, L"Button", nullptr);
    ASSERT_NE(ok, nullptr);
    click(ok);
    EXPECT_TRUE(eventually([&] { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }));
    EXPECT_TRUE(IsWindowEnabled(app.form));
}

TEST(EndToEnd, AHungWindowDoesNotFreezeTheUtility) {
    win32test::TestWindows windows;
    const auto hung = windows.create("応答なし", "Hung", {500, 100, 900, 400});
    const auto memo = windows.create(kMemo, "Notepad", {520, 120, 920, 420});
    Utility app;
    click(app.button("リスト更新"));
    ASSERT_TRUE(eventually([&] { return rowOf(app.list(), "応答なし") >= 0; }));
    clickRow(app.list(), rowOf(app.list(), "応答なし"));
    ASSERT_TRUE(eventually([&] { return app.shownSize(0) == "400"; }));
    windows.act("hang", hung);

    click(app.button("実行時に手前に出す"));
    typeInto(app.edit("横"), "640");
    click(app.button("サイズ変更"));
    // The utility finishes the click and answers again, though the window never does.
    EXPECT_TRUE(eventually([&] { return app.shownSize(0) == "640"; }));
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(app.form, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0);

    // And it still resizes the windows that do answer.
    click(app.button("リスト更新"));
    ASSERT_TRUE(eventually([&] { return rowOf(app.list(), kMemo) >= 0; }));
    clickRow(app.list(), rowOf(app.list(), kMemo));
    ASSERT_TRUE(eventually([&] { return app.shownSize(0) == "400"; }));
    typeInto(app.edit("横"), "500");
    click(app.button("サイズ変更"));
    EXPECT_TRUE(eventually([&] { return windows.rect(memo) == Rect{520, 120, 1020, 420}; }));
}

} // namespace
