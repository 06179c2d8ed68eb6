// main.cpp: start-up: the X11 backend, the application object and its title, the main window, the
// loop.
#include "startup.h"
#include "ui/Unit1.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// The windows it resizes are X11 windows, and its own window must be one too, so
// that the list can leave it out by its class.
bool checkDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return true;
    if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland)
        std::fprintf(stderr, "tolvarinsketta: this Wayland session offers no X11 display "
                             "(DISPLAY is not set); the utility works with X11 windows only, "
                             "through XWayland where the session provides it.\n");
    else
        std::fprintf(stderr, "tolvarinsketta: no X display (DISPLAY is not set).\n");
    return false;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!checkDisplay()) return 1;
    std::string error;
    auto backend = winsys::x11::X11Backend::open(nullptr, &error);
    if (!backend) {
        std::fprintf(stderr, "tolvarinsketta: %s\n", error.c_str());
        return 1;
    }
    winsys::install(std::move(backend));

    QApplication application(argc, argv);
    prepareApplication();

    THauptform form;
    setWindowClass(form);
    form.show();
    return application.exec();
}
