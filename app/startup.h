// SPDX-License-Identifier: MIT
// startup.h: what start-up does to the application and the main window, shared with the end-to-end
// tests.
#pragma once

#include <thread>

class QWidget;

// Reads the font configuration on another thread from construction on, so that the
// application object's connection to the display and the reading overlap instead of the
// form's first text waiting for it.
class FontConfigPreload {
public:
    FontConfigPreload();
    ~FontConfigPreload() { wait(); }
    // Returns once the configuration is read; call before the first widget.
    void wait();
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

private:
    std::thread reader_;
};

// Application title, style and font mapping; call once the application object exists.
void prepareApplication();

// Gives an X11 window the form's class name, which keeps it out of its own list, and the
// application title as its icon name. Call before the window is first shown.
void setWindowClass(QWidget& window);
