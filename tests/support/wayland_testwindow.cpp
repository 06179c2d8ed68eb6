// SPDX-License-Identifier: MIT
// wayland_testwindow.cpp: makes Wayland-native windows with chosen titles, app ids and sizes for
// the tests under every compositor.
//
// Commands come one per line on stdin; each answers exactly one line on stdout, "ok ..." or
// "error ...":
//
//   create name=T class=A w=W h=H    make a window (title T, app id A) and wait until it is
//                                    shown; "ok N"
//   retitle N T                      give window N another title
//   size N                           "ok W H": its size as this program has it
//   minimise N | hide N | destroy N  minimise it; unmap it (the toplevel goes away); delete it
//   quit
//
// Values take %XX escapes, so titles may hold spaces, newlines and any byte. A window's app id
// comes from the desktop file name at the moment it is shown, so each window has its own.
// The verbs and keys are testclient's, for the same actions.
#include "tests/support/escape.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::unescape;

class Window final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(90, 120, 160));
    }
};

std::map<int, std::unique_ptr<Window>> windows;
int nextId = 1;

void answer(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Qt puts the program's name in place of an empty title, so an empty one goes out blank
// (KWin trims a blank caption to the empty one asked for).
QString titleFor(const std::string& bytes) {
    return QString::fromUtf8(bytes.empty() ? " " : bytes.c_str());
}

// Waits (bounded) until the compositor has shown the window, so the caller can find it.
bool waitExposed(QWindow& w) {
    for (int i = 0; i < 2000 && !w.isExposed(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(5000);
    }
    return w.isExposed();
}

Window* find(const std::string& id) {
    const auto it = windows.find(std::atoi(id.c_str()));
    return it == windows.end() ? nullptr : it->second.get();
}

void command(const std::string& line) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? line.size() : end + 1;
    }
    if (words.empty()) return answer("error empty");
    const std::string& verb = words[0];
    if (verb == "quit") {
        answer("ok");
        QCoreApplication::exit(0);
        return;
    }
    if (verb == "create") {
        std::istringstream rest(line.substr(verb.size()));
        std::map<std::string, std::string> keys = testsupport::options(rest);
        // Qt gives a new toplevel the application's desktop file name as its app id.
        QGuiApplication::setDesktopFileName(QString::fromUtf8(keys["class"].c_str()));
        auto w = std::make_unique<Window>();
        w->setTitle(titleFor(keys["name"]));
        w->resize(keys.count("w") ? std::stoi(keys["w"]) : 300,
                  keys.count("h") ? std::stoi(keys["h"]) : 200);
        w->show();
        if (!waitExposed(*w)) return answer("error not shown");
        const int id = nextId++;
        windows[id] = std::move(w);
        return answer("ok " + std::to_string(id));
    }
    Window* w = words.size() > 1 ? find(words[1]) : nullptr;
    if (!w) return answer("error no such window");
    if (verb == "retitle") {
        w->setTitle(titleFor(words.size() > 2 ? unescape(words[2]) : ""));
    } else if (verb == "size") {
        return answer("ok " + std::to_string(w->width()) + " " + std::to_string(w->height()));
    } else if (verb == "minimise") {
        w->showMinimized();
    } else if (verb == "hide") {
        w->hide();
    } else if (verb == "destroy") {
        windows.erase(std::atoi(words[1].c_str()));
    } else {
        return answer("error unknown command");
    }
    QCoreApplication::processEvents();
    answer("ok");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    // The compositor draws the frame; Qt's own title bar would sit inside it.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    // Windows come and go at the tests' command; the last one closing ends nothing.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            command(line);
        }
    });
    const int status = app.exec();
    windows.clear(); // while the connection to the compositor is still there
    return status;
}
