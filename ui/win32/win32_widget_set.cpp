// SPDX-License-Identifier: MIT
// win32_widget_set.cpp: forms from the layout, the message loop, and both message boxes, modal
// and plain text.
#include "ui/win32/win32_widget_set.h"

#include "ui/components/components.h"
#include "ui/win32/form_window.h"
#include "ui/win32/text.h"

#include <commctrl.h>

#include <memory>

namespace {
// Null both before the form has a peer and when its peer is not a FormWindow, since dynamic_cast
// of a null pointer yields null; the lookups below then answer null or empty.
win32ui::FormWindow* formWindow(const TForm& form) {
    return dynamic_cast<win32ui::FormWindow*>(form.peer());
}
} // namespace

Win32WidgetSet::Win32WidgetSet(std::wstring applicationTitle)
    : title_(std::move(applicationTitle)) {
    // The structure's size must be filled in for InitCommonControlsEx to accept it.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

void Win32WidgetSet::load(TForm& form) {
    // GetModuleHandleW(nullptr) gives the executable's own instance, under which the form's window
    // is made; the form takes the peer over.
    form.attach(std::make_unique<win32ui::FormWindow>(form, GetModuleHandleW(nullptr)));
}

void Win32WidgetSet::showBox(UINT icon, std::string_view text) {
    // Modal to the form that is active, or to every window of the program when none is.
    HWND owner = GetActiveWindow();
    // An active window that belongs to no form, such as another message box, is not used as owner;
    // the box then goes task modal and disables the thread's top-level windows instead.
    if (!win32ui::FormWindow::of(owner)) owner = nullptr;
    MessageBoxW(owner, win32ui::wide(text).c_str(), title_.c_str(),
                MB_OK | icon | (owner ? 0 : MB_TASKMODAL));
}

void Win32WidgetSet::showMessage(std::string_view text) {
    showBox(0, text);
}

void Win32WidgetSet::showErrorDisplay(std::string_view text) {
    showBox(MB_ICONSTOP, text);
}

bool Win32WidgetSet::dialogKey(MSG& msg) {
    win32ui::FormWindow* form = win32ui::FormWindow::of(msg.hwnd);
    // Messages for windows outside any form skip dialog keys and are dispatched as usual.
    return form && form->dialogKey(msg);
}

bool Win32WidgetSet::pumpOne(MSG& msg) {
    // GetMessageW gives 0 at WM_QUIT and -1 on an error, and both end the pump.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
    // Only a message the form did not use up is translated, so a dialog key it took makes no
    // WM_CHAR.
    if (!dialogKey(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

int Win32WidgetSet::run() {
    MSG msg{};
    while (pumpOne(msg)) {
    }
    // After a normal end msg holds WM_QUIT, whose wParam is the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

HWND Win32WidgetSet::window(const TForm& form) {
    const win32ui::FormWindow* w = formWindow(form);
    return w ? w->hwnd() : nullptr;
}

HWND Win32WidgetSet::control(const TForm& form, std::string_view name) {
    const win32ui::FormWindow* w = formWindow(form);
    return w ? w->find(name) : nullptr;
}

std::string Win32WidgetSet::nameOf(const TForm& form, HWND control) {
    const win32ui::FormWindow* w = formWindow(form);
    return w ? w->nameOf(control) : std::string();
}

std::wstring Win32WidgetSet::fontFamily(const TForm& form) {
    const win32ui::FormWindow* w = formWindow(form);
    return w ? w->fontFamily() : std::wstring();
}
