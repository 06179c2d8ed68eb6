// SPDX-License-Identifier: MIT
// application.h: the widget set the process draws with, its dialogs, and the guard that shows an
// error which ended a handler.
#pragma once

#include "ui/sizetext.h"

#include <string>
#include <string_view>

class TForm;

// What a widget set supplies; installed once at start-up, as the window system's backend is.
class WidgetSet {
public:
    virtual ~WidgetSet() = default;
    // Builds the form's native window and controls from its layout and attaches a peer to the
    // form and to each of its controls. The window stays hidden until the form is shown.
    virtual void load(TForm& form) = 0;
    // A modal box captioned with the application title, without an icon, the text as plain
    // word-wrapped text, one "OK" button; returns once it is closed.
    virtual void showMessage(std::string_view text) = 0;
    // The same with a stop icon: the default display of an error that ended a handler.
    virtual void showErrorDisplay(std::string_view text) = 0;
};

// Installs the widget set (null: none); it must outlive every form.
void installWidgetSet(WidgetSet* widgets);
// The installed widget set; throws std::logic_error when there is none.
WidgetSet& widgetSet();

// The toolkit's message dialog.
void ShowMessage(std::string_view text);

// The text the error display shows for message: a "." is added after a message whose last
// character sorts above ".".
std::string errorDisplayText(std::string_view message);

// Runs a handler; a conversion error ends it and goes to the error display. Nothing else is
// caught here.
template <class Handler> void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const ConversionError& error) {
        widgetSet().showErrorDisplay(errorDisplayText(error.message()));
    }
}
