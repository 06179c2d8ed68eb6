// SPDX-License-Identifier: MIT
// list_box.cpp: user selections by mouse and keys go to the component; its program changes stay
// silent here, as LB_SETCURSEL sends no notification.
#include "ui/win32/list_box.h"

#include "ui/win32/text.h"

#include <commctrl.h>

#include <optional>

namespace win32ui {

namespace {

constexpr UINT_PTR kSubclassId = 1;

std::optional<TListBox::Move> moveOf(WPARAM key) {
    switch (key) {
    case VK_UP:
        return TListBox::Move::Up;
    case VK_DOWN:
        return TListBox::Move::Down;
    case VK_PRIOR:
        return TListBox::Move::PageUp;
    case VK_NEXT:
        return TListBox::Move::PageDown;
    case VK_HOME:
        return TListBox::Move::Home;
    case VK_END:
        return TListBox::Move::End;
    default:
        return std::nullopt;
    }
}

bool held(int key) {
    return GetKeyState(key) < 0;
}

} // namespace

ListBoxPeer::ListBoxPeer(TListBox& component, HWND list) : component_(component), list_(list) {
    SetWindowSubclass(list_, subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

ListBoxPeer::~ListBoxPeer() {
    if (IsWindow(list_)) RemoveWindowSubclass(list_, subclassProc, kSubclassId);
}

void ListBoxPeer::clear() {
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
}

void ListBoxPeer::add(std::string_view shown) {
    const std::wstring row = wide(shown);
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
}

void ListBoxPeer::select(int row) {
    // Out of range (or -1) clears the selection; a selected row is scrolled into view.
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

void ListBoxPeer::selectionChanged() {
    const int row = static_cast<int>(SendMessageW(list_, LB_GETCURSEL, 0, 0));
    if (row != component_.itemIndex()) component_.selectedByUser(row);
}

void ListBoxPeer::onChar(wchar_t unit) {
    // Every character stops here, so the list's own search never runs; shortcuts are no text.
    if (held(VK_CONTROL) && !held(VK_MENU)) return;
    if (unit == L'\b') {
        component_.backspace();
        return;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        highSurrogate_ = unit;
        return;
    }
    std::wstring character;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (!highSurrogate_) return;
        character = {highSurrogate_, unit};
    } else if (unit >= L' ' && unit != 0x7F) {
        character = unit;
    }
    highSurrogate_ = 0;
    if (!character.empty()) component_.typed(narrow(character));
}

bool ListBoxPeer::onKeyDown(WPARAM key) {
    const auto move = moveOf(key);
    if (!move) return false;
    const int focusRow = static_cast<int>(SendMessageW(list_, LB_GETCARETINDEX, 0, 0));
    const int row = component_.rowToSelect(*move, focusRow);
    if (row < 0) return false; // the control moves, and reports the change itself
    select(row);
    selectionChanged();
    return true;
}

LRESULT CALLBACK ListBoxPeer::subclassProc(HWND hwnd, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                           DWORD_PTR self) {
    auto* peer = reinterpret_cast<ListBoxPeer*>(self);
    switch (message) {
    case WM_CHAR:
        peer->onChar(static_cast<wchar_t>(w));
        return 0;
    case WM_KEYDOWN:
        if (peer->onKeyDown(w)) return 0;
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, message, w, l);
}

} // namespace win32ui
