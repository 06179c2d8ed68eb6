// dialogs.h: the message dialog, the default error display, and the guard that routes errors to it.
#pragma once

#include "ui/sizetext.h"

#include <QString>

class QMessageBox;

// A modal box centred on the screen, captioned with the application title, without
// an icon, with the text as plain word-wrapped text and one "OK" button; returns when closed.
void showMessage(const QString& text);

// The display for an error that ended a handler: as showMessage, with a stop icon,
// and a "." after a message whose last character sorts above ".".
void showErrorDisplay(const QString& message);

// The text the error display shows for message.
QString errorDisplayText(const QString& message);

// Runs a handler; a conversion error ends it and goes to the error display.
template <class Handler> void guarded(Handler&& handler) {
    try {
        handler();
    } catch (const ConversionError& error) {
        showErrorDisplay(error.message());
    }
}
