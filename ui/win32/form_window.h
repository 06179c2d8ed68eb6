// SPDX-License-Identifier: MIT
// form_window.h: a form's top-level window on Windows: its class, its controls made from the
// layout, their peers, and the layout's geometry scaled to the window's DPI.
#pragma once

#include "ui/components/components.h"
#include "ui/win32/list_box.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win32ui {

class FormWindow final : public TForm::Peer {
public:
    // Registers the form's window class once, then makes the window hidden, with every
    // control of the layout, at the DPI of the monitor it stands on.
    FormWindow(TForm& form, HINSTANCE instance);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    void show() override;
    HWND hwnd() const { return hwnd_; }
    // A control's window by the layout's name; "spezifiziert[1]" names an item of a radio
    // group, "Breite.caption" the caption beside a labeled edit. Null for none.
    HWND find(std::string_view name) const;
    // The name find() knows a window by, empty for none of this form's.
    std::string nameOf(HWND control) const;
    // Gives a control the focus now, or once the window is first activated.
    void focus(HWND control);
    UINT dpi() const { return dpi_; }
    // Keyboard navigation as in a dialog, over a message for this window or its controls:
    // Tab and the arrows move the focus, Enter clicks the focused button and nothing else,
    // Escape does nothing. True when the message was used up.
    bool dialogKey(MSG& msg);
    // The family the controls are drawn with.
    const std::wstring& fontFamily() const { return fontFamily_; }

    // The form window that hwnd is or stands in; null for none.
    static FormWindow* of(HWND hwnd);

private:
    // One native window and where it stands at 96 dpi, relative to its parent.
    struct Native {
        HWND hwnd;
        std::string name;
        TControl* component;
        int item; // a radio group's item, else -1
        RECT at96;
    };
    class RadioGroupPeer;

    static LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK groupBoxProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    void onCommand(HWND control, UINT code);
    void onActivate(WPARAM state);
    void onSetFocus();
    void onNextDialogControl(WPARAM which, LPARAM direct);
    void onDpiChanged(UINT dpi, const RECT& suggested);
    void onClose();

    void build(const layout::Control& c);
    HWND makeChild(const wchar_t* windowClass, std::string_view text, DWORD style, DWORD exStyle,
                   const layout::Control& c, std::string name, int item, RECT at96);
    HWND parentOf(const layout::Control& c) const;
    const Native* native(HWND hwnd) const;
    void applyDpi();
    // Z order, which Tab walks, as the layout's tab chain; each caption right before the
    // control it names.
    void orderTabs();
    // The text extent of a one-line text in the form's font at 96 dpi.
    SIZE textExtentAt96(const std::wstring& text) const;

    TForm& form_;
    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
    std::wstring fontFamily_;
    HFONT font_ = nullptr;
    HWND focus_ = nullptr;
    int nextId_ = 100;
    std::vector<Native> natives_;
    // The static that names a control for UI Automation: an edit's caption, a list's label.
    std::vector<std::pair<HWND, HWND>> namedBy_;
    std::vector<std::unique_ptr<TLabel::Peer>> labels_;
    std::vector<std::unique_ptr<TCheckBox::Peer>> checkBoxes_;
    std::vector<std::unique_ptr<TLabeledEdit::Peer>> edits_;
    std::vector<std::unique_ptr<RadioGroupPeer>> radioGroups_;
    std::vector<std::unique_ptr<ListBoxPeer>> lists_;
};

} // namespace win32ui
