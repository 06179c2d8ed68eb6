// startup.h: what start-up does to the application and the main window, shared with the end-to-end
// tests.
#pragma once

class QWidget;

// Application title, style and font mapping; call once the application object exists.
void prepareApplication();

// Gives an X11 window the form's class name, which keeps it out of its own list, and the
// application title as its icon name. Call before the window is first shown.
void setWindowClass(QWidget& window);
