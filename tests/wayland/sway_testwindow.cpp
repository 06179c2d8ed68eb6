// sway_testwindow.cpp: makes Wayland-native windows with chosen titles, app_ids and sizes for
// the sway tests.
//
// Commands come one per line on stdin; every command answers exactly one line on stdout,
// "ok ..." or "error ...":
//
//   create title=T appid=A w=W h=H   make and show a window; "ok ID" once it is shown
//   title ID T                       change its title; "ok"
//   size ID                          "ok W H": its size as this program has it
//   destroy ID                       "ok"
//   quit
//
// Values take %XX escapes, so titles may hold spaces, newlines and any byte. A window's
// app_id comes from the desktop file name at the moment it is shown, so each window can
// have its own.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

class Window final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(90, 120, 160));
    }
};

std::map<int, std::unique_ptr<Window>> windows;
int nextId = 1;

// Closes every window and leaves the event loop, so that all goes before the application.
void finish() {
    windows.clear();
    QCoreApplication::quit();
}

void answer(const std::string& line) {
    std::cout << line << std::endl;
}

void handle(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "create") {
        std::map<std::string, std::string> o;
        for (std::string kv; in >> kv;) {
            const auto eq = kv.find('=');
            if (eq != std::string::npos) o[kv.substr(0, eq)] = unescape(kv.substr(eq + 1));
        }
        auto w = std::make_unique<Window>();
        w->setTitle(QString::fromUtf8(o["title"].c_str()));
        w->resize(o.count("w") ? std::stoi(o["w"]) : 200, o.count("h") ? std::stoi(o["h"]) : 150);
        QGuiApplication::setDesktopFileName(QString::fromUtf8(o["appid"].c_str()));
        w->show();
        // Qt names an untitled window after the program; an emptied title stays empty.
        if (w->title().isEmpty()) {
            w->setTitle(QStringLiteral("-"));
            w->setTitle(QString());
        }
        const int id = nextId++;
        windows[id] = std::move(w);
        answer("ok " + std::to_string(id));
        return;
    }
    if (cmd == "quit") return finish();
    int id = 0;
    in >> id;
    const auto it = windows.find(id);
    if (it == windows.end()) return answer("error no window " + std::to_string(id));
    if (cmd == "title") {
        std::string t;
        in >> t;
        it->second->setTitle(QString::fromUtf8(unescape(t).c_str()));
        answer("ok");
    } else if (cmd == "size") {
        answer("ok " + std::to_string(it->second->width()) + " " +
               std::to_string(it->second->height()));
    } else if (cmd == "destroy") {
        windows.erase(it);
        answer("ok");
    } else {
        answer("error unknown command " + cmd);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    // sway draws the frame; Qt's own title bar would sit inside it.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return finish();
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            handle(line);
        }
    });
    return app.exec();
}
