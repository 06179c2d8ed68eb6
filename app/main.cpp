// SPDX-License-Identifier: MIT
// main.cpp: start-up: the session's backend, the application object and its title, the main
// window, the loop.
#include "backend_choice.h"
#include "connect_watch.h"
#include "notice_texts.h"
#include "refresh_notice.h"
#include "session_notice.h"
#include "startup.h"
#include "text/display.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

QtMessageHandler qtMessages = nullptr;
// The chosen backend's own connection to the display server; -1 for none.
int displaySocket = -1;

// Qt's words may quote what came from outside (a display's or a platform plugin's name, a
// server's answer): escaped a line at a time as the backends' are, so that its lines stay lines
// and nothing else reaches the terminal.
std::string escapedLines(const QString& words) {
    std::string out;
    const QStringList lines = words.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + text::escapedTitle(lines[i].toStdString());
    return out;
}

// Hands a message on to Qt's own handler, escaped.
void passOn(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    qtMessages(type, context, QString::fromStdString(escapedLines(text)));
}

// While the application object connects, a server that dies makes Qt give up with a fatal
// message about its platform plugin and abort. Losing the server is no crash: say what
// happened and end with a failure status instead of a core dump.
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        passOn(type, context, text);
        return;
    }
    if (displayGone(displaySocket))
        std::fprintf(stderr, "tolvarinsketta: the X server went away while the program was "
                             "starting.\n");
    else
        std::fprintf(stderr, "tolvarinsketta: %s\n", escapedLines(text).c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt's Wayland plugin ends the process with status 255 when the compositor goes away; that
// is the session ending under the utility, not a crash: say so and end with status 1.
void runningMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The Wayland connection"))) {
        std::fprintf(stderr, "tolvarinsketta: the Wayland compositor went away.\n");
        std::fflush(stderr);
        std::_Exit(1);
    }
    passOn(type, context, text);
}

// Without a display to show a box on, Qt gives up with a fatal message: the reason is on
// stderr already, so end as the program would have without the box.
void boxlessMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) std::_Exit(1);
    passOn(type, context, text);
}

// No backend opened: the reason (escaped already) on stderr, and, on any display there is, in a box
// too (a user who started the program from a menu reads no stderr). Returns the exit status.
int failAtStart(int argc, char** argv, const BackendChoice& choice) {
    const NoticeText text = startFailureText(choice);
    std::fprintf(stderr, "tolvarinsketta: %s\n", text.console.c_str());
    std::fflush(stderr);
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!wayland && qEnvironmentVariableIsEmpty("DISPLAY")) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", wayland ? "wayland;xcb" : "xcb");
    qtMessages = qInstallMessageHandler(boxlessMessage);
    QApplication application(argc, argv);
    prepareApplication();
    showStartFailure(text);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Writing to a server that has just died raises SIGPIPE, which would end the program
    // without a word; ignored, the write fails and the lost connection is reported.
    std::signal(SIGPIPE, SIG_IGN);
    BackendChoice choice = chooseBackend();
    if (!choice.backend) return failAtStart(argc, argv, choice);
    // Qt's convention: a platform the user names (QT_QPA_PLATFORM, or -platform on the
    // command line, which Qt reads itself) wins; the backend's choice only fills the gap.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", choice.qtPlatform);
    displaySocket = choice.backend->displayConnection();
    winsys::install(std::make_unique<RefreshNotice>(std::move(choice.backend)));

    FontConfigPreload fonts;
    qtMessages = qInstallMessageHandler(startupMessage);
    std::optional<ConnectWatch> watch(std::in_place, displaySocket);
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
    showSessionNotice(QtWidgetSet::window(form), choice.notice);
    return application.exec();
}
