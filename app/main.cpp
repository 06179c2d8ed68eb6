// main.cpp: start-up: the X11 backend, the application object and its title, the main window, the
// loop.
#include "startup.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>

#include <csignal>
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

QtMessageHandler qtMessages = nullptr;

// Whether the X server our own connection talks to has gone away.
bool serverGone() {
    auto* x11 = dynamic_cast<winsys::x11::X11Backend*>(winsys::installed());
    if (!x11) return false;
    winsys::EnumWindows([](winsys::Handle, std::intptr_t) { return 0; }, 0);
    return x11->broken();
}

// While the application object connects, a server that dies makes Qt give up with a fatal
// message about its platform plugin and abort. Losing the server is no crash: say what
// happened and end with a failure status instead of a core dump.
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        qtMessages(type, context, text);
        return;
    }
    if (serverGone())
        std::fprintf(stderr, "tolvarinsketta: the X server went away while the program was "
                             "starting.\n");
    else
        std::fprintf(stderr, "tolvarinsketta: %s\n", qPrintable(text));
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a server that has just died raises SIGPIPE, which would end the program
    // without a word; ignored, the write fails and the lost connection is reported.
    std::signal(SIGPIPE, SIG_IGN);
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!checkDisplay()) return 1;
    std::string error;
    auto backend = winsys::x11::X11Backend::open(nullptr, &error);
    if (!backend) {
        std::fprintf(stderr, "tolvarinsketta: %s\n", error.c_str());
        return 1;
    }
    winsys::install(std::move(backend));

    FontConfigPreload fonts;
    qtMessages = qInstallMessageHandler(startupMessage);
    QApplication application(argc, argv);
    qInstallMessageHandler(qtMessages);
    fonts.wait();
    prepareApplication();

    QtWidgetSet widgets;
    installWidgetSet(&widgets);
    THauptform form;
    setWindowClass(*QtWidgetSet::window(form));
    form.Show();
    return application.exec();
}
