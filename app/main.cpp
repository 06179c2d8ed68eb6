// SPDX-License-Identifier: MIT
// main.cpp: start-up: the session's backend, the application object and its title, the main
// window, the loop.
#include "backend_choice.h"
#include "connect_watch.h"
#include "extension_notice.h"
#include "refresh_notice.h"
#include "startup.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/gnome/gnome_backend.h"
#include "winsys/i3/i3_backend.h"
#include "winsys/kwin/kwin_backend.h"
#include "winsys/sway/sway_backend.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

QtMessageHandler qtMessages = nullptr;
// The backend start-up chose, behind the notice of a failed refresh.
winsys::Backend* chosen = nullptr;

// The X11 backend the chosen one lists through, if any (i3's lists through one of its own).
winsys::x11::X11Backend* x11Backend() {
    if (auto* i3 = dynamic_cast<winsys::i3::I3Backend*>(chosen)) return &i3->x11();
    return dynamic_cast<winsys::x11::X11Backend*>(chosen);
}

// Whether the X server our own connection talks to has gone away.
bool serverGone() {
    auto* x11 = x11Backend();
    if (!x11) return false;
    x11->enumerate([](winsys::Handle, std::intptr_t) { return 0; }, 0);
    return x11->broken();
}

// Why the chosen backend could not list the windows, in the words of the form's language.
std::string refreshFailure() {
    if (auto* kwin = dynamic_cast<winsys::kwin::KWinBackend*>(chosen))
        return kwin->gone() ? "KWin との接続が切れました"
                            : "KWin がウィンドウの一覧を返しませんでした（スクリプトが拒否さ"
                              "れたか、応答がありません）";
    if (auto* gnome = dynamic_cast<winsys::gnome::GnomeBackend*>(chosen))
        return gnome->gone() ? "GNOME Shell との接続が切れました"
                             : "GNOME Shell の拡張機能がウィンドウの一覧を返しませんでした";
    if (auto* sway = dynamic_cast<winsys::sway::SwayBackend*>(chosen))
        if (sway->broken()) return "sway との接続が切れました";
    if (auto* x11 = x11Backend())
        if (x11->broken()) return "X サーバーとの接続が切れました";
    return {};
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
    auto* x11 = x11Backend();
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
    // Qt's convention: a platform the user names (QT_QPA_PLATFORM, or -platform on the
    // command line, which Qt reads itself) wins; the backend's choice only fills the gap.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", choice.qtPlatform);
    chosen = choice.backend.get();
    winsys::install(std::make_unique<RefreshNotice>(std::move(choice.backend), refreshFailure));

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
