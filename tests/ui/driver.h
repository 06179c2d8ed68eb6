// SPDX-License-Identifier: MIT
// driver.h: what the form's behaviour tests ask of a widget set: a user's actions on the form,
// and what only its native window and controls can tell. Each widget set implements it once.
#pragma once

#include "ui/Unit1.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ui_test {

// Keys a user presses; Enter is the keypad's, Return the main keyboard's.
enum class Key {
    Tab,
    Return,
    Enter,
    Escape,
    Space,
    Backspace,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End
};
enum Modifiers { NoModifier = 0, Shift = 1, Control = 2 };

// A box's icon: none, the stop sign of an error, or any other.
enum class Icon { None, Stop, Other };

// What a modal box showed before the driver closed it.
struct ShownBox {
    bool shown = false;
    std::string title;
    std::string text;
    Icon icon = Icon::None;
    bool plainText = false; // the text is shown as it is, never read as markup
    int buttons = 0;
};

// A rectangle in the form's pixels, relative to the parent's client area.
struct Geometry {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Geometry&) const = default;
};

// A native control as the window system sees it.
struct NativeControl {
    bool exists = false;
    // The parent's name: a control's, or the form's class name for the form itself.
    std::string parent;
    Geometry geometry;
    // What it shows: a caption, a group's title, a button's text, an edit's text.
    std::string text;
    std::string accessibleName;
    bool visible = false;
    bool rightAligned = false;
};

// The form's native window.
struct NativeWindow {
    bool visible = false;
    std::string caption;
    int clientWidth = 0, clientHeight = 0;
    int left = 0, top = 0;
    // The user cannot resize it; it has a minimise box, a close box and no maximise box.
    bool fixedSize = false;
    bool minimiseBox = false, closeBox = false, maximiseBox = false;
    std::string fontFamily;
    int fontPixelHeight = 0;
};

class Driver {
public:
    virtual ~Driver() = default;

    // Makes the form over the installed window system, shows it and waits until it is the
    // active window with its first focus given.
    virtual THauptform& start() = 0;
    // Destroys the form, if any.
    virtual void stop() = 0;

    // A user's actions, each as the widget set's own input (mouse, keys), and each returning
    // once the form has handled it.
    virtual void clickEntry(int row) = 0;
    virtual void click(const TButton& button) = 0;
    virtual void click(const TCheckBox& box) = 0;
    // Clicks an item of the group.
    virtual void pick(const TRadioGroup& group, int item) = 0;
    // Empties the edit, then types the text (UTF-8) into it.
    virtual void type(const TLabeledEdit& edit, std::string_view text) = 0;
    // To the control that has the focus.
    virtual void press(Key key, int modifiers = NoModifier) = 0;
    virtual void typeKeys(std::string_view text) = 0;
    virtual void focus(const TControl& control) = 0;
    // The control with the focus: its name, "spezifiziert[1]" for an item of a radio group,
    // empty for none.
    virtual std::string focusedName() const = 0;
    // Runs action; the first modal box it opens is recorded and closed with Return.
    virtual ShownBox catchBox(const std::function<void()>& action) = 0;

    // What the native controls show.
    virtual int rowCount() const = 0;
    // A list row's text as the native list shows it; UTF-8.
    virtual std::string rowText(int row) const = 0;
    // The row the native list has selected, -1 for none.
    virtual int selectedRow() const = 0;
    // The item the native group has checked, -1 for none.
    virtual int checkedItem(const TRadioGroup& group) const = 0;
    // A control by name; "spezifiziert[1]" for an item of a radio group, "Breite.caption" for
    // the caption standing beside a labeled edit.
    virtual NativeControl control(std::string_view name) const = 0;
    virtual NativeWindow window() const = 0;
};

// Made by the widget set's fixture.
std::unique_ptr<Driver> makeDriver();

} // namespace ui_test
