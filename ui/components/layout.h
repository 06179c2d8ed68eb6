// SPDX-License-Identifier: MIT
// layout.h: how a form and its controls are laid out, as data every widget set builds from.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace layout {

enum class Kind { Label, GroupBox, LabeledEdit, Button, RadioGroup, ListBox, CheckBox };
enum class Align { Left, Right };

// One control, in the form's 96-dpi pixels, relative to its parent's client area.
struct Control {
    std::string_view name;
    Kind kind;
    std::string_view parent; // empty: the form itself
    int left, top, width, height;
    // The caption, group title or edit label; UTF-8.
    std::string_view text;
    // What a screen reader calls the control.
    std::string_view accessibleName;
    // Position in its parent's tab order; -1 takes no focus.
    int tabOrder = -1;
    // A radio group's items, in order.
    std::span<const std::string_view> items = {};
    bool checked = false;
    Align alignment = Align::Left;
    // A label that shows a value: a screen reader speaks its name, then the value.
    bool showsValue = false;
    // A list box's row height.
    int itemHeight = 0;
    // A labeled edit's caption box (square) and its distance to the edit.
    int labelSide = 0;
    int labelSpacing = 0;
};

struct Form {
    std::string_view className; // the native window class
    std::string_view caption;
    int left, top, clientWidth, clientHeight;
    std::string_view fontFamily;
    int fontPixelHeight; // at 96 dpi
    // In creation order; a parent comes before its children.
    std::span<const Control> controls;

    const Control* find(std::string_view name) const;
};

// The controls that take the focus, in the order Tab walks them: each parent's children by
// tab order, a group box's children right after the group box's own place.
std::vector<const Control*> tabChain(const Form& form);

} // namespace layout
