// SPDX-License-Identifier: MIT
// win32_widget_set.h: the Win32 widget set: builds a form's window from Windows' own controls,
// runs the message loop with dialog keys, and shows the message boxes.
#pragma once

#include "ui/components/application.h"

#include <windows.h>

#include <string>
#include <string_view>

class TForm;

class Win32WidgetSet final : public WidgetSet {
public:
    // Loads common controls 6 (the manifest asks for them); boxes carry the title.
    explicit Win32WidgetSet(std::wstring applicationTitle);

    void load(TForm& form) override;
    void showMessage(std::string_view text) override;
    void showErrorDisplay(std::string_view text) override;

    // Takes a message from the queue through dialog keys to its window: what the program's
    // message loop does with each. Returns false at WM_QUIT.
    static bool pumpOne(MSG& msg);
    // Runs until WM_QUIT; returns its exit code.
    static int run();
    // Dialog keys for one message taken from the queue; true when it was used up.
    static bool dialogKey(MSG& msg);

    // The form's window, or null before it is loaded.
    static HWND window(const TForm& form);
    // A control's window by name ("spezifiziert[1]": an item of the group; "Breite.caption":
    // the caption beside the edit), or null.
    static HWND control(const TForm& form, std::string_view name);
    // The name of one of a form's control windows, empty for none.
    static std::string nameOf(const TForm& form, HWND control);
    // The font family the form's controls are drawn with.
    static std::wstring fontFamily(const TForm& form);

private:
    void showBox(UINT icon, std::string_view text);
    std::wstring title_;
};
