// main.cpp: start-up: the session's backend, the application object and its title, the main
// window, the loop.
#include "backend_choice.h"
#include "connect_watch.h"
#include "extension_notice.h"
#include "startup.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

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

// Our own connection's socket, to tell whether the X server is still there; -1 for none.
int serverConnection() {
    auto* x11 = dynamic_cast<winsys::x11::X11Backend*>(winsys::installed());
    return x11 ? x11->fileDescriptor() : -1;
}

// Qt's Wayland plugin ends the process with status 255 when the compositor goes away; that
// is the session ending under the utility, not a crash: say so and end with status 1.
void runningMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The Wayland connection"))) {
        std::fprintf(stderr, "tolvarinsketta: the Wayland compositor went away.\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    qtMessages(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a server that has just died raises SIGPIPE, which would end the program
    // without a word; ignored, the write fails and the lost connection is reported.
    std::signal(SIGPIPE, SIG_IGN);
    BackendChoice choice = chooseBackend();
    if (!choice.backend) {
        std::fprintf(stderr, "tolvarinsketta: %s\n", choice.error.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", choice.qtPlatform);
    winsys::install(std::move(choice.backend));

    FontConfigPreload fonts;
    qtMessages = qInstallMessageHandler(startupMessage);
    std::optional<ConnectWatch> watch(std::in_place, serverConnection());
    QApplication application(argc, argv);
    watch.reset();
    qInstallMessageHandler(runningMessage);
    fonts.wait();
    prepareApplication();

    QtWidgetSet widgets;
    installWidgetSet(&widgets);
    THauptform form;
    setWindowClass(*QtWidgetSet::window(form));
    form.Show();
    if (choice.extensionMissing) showExtensionNotice(QtWidgetSet::window(form));
    return application.exec();
}
