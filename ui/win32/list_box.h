// SPDX-License-Identifier: MIT
// list_box.h: the Win32 list of window titles: a LISTBOX that draws a TListBox and reports the
// user's actions to it, with the typed-prefix search taken over from the control's own.
#pragma once

#include "ui/components/components.h"

#include <windows.h>

namespace win32ui {

class ListBoxPeer final : public TListBox::Peer {
public:
    // Subclasses the list box for as long as the peer lives.
    ListBoxPeer(TListBox& component, HWND list);
    ~ListBoxPeer() override;
    ListBoxPeer(const ListBoxPeer&) = delete;
    ListBoxPeer& operator=(const ListBoxPeer&) = delete;

    void clear() override;
    void add(std::string_view shown) override;
    void select(int row) override;

    // The parent reports LBN_SELCHANGE here: the control sends it for the user's changes only.
    void selectionChanged();
    HWND hwnd() const { return list_; }

private:
    static LRESULT CALLBACK subclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void onChar(wchar_t unit);
    bool onKeyDown(WPARAM key);

    TListBox& component_;
    HWND list_;
    // The first half of a character typed as a surrogate pair.
    wchar_t highSurrogate_ = 0;
};

} // namespace win32ui
