// kwin_testwindow.cpp: makes Wayland-native windows with chosen titles, app ids and sizes for the
// KWin tests.
//
// Commands come one per line on stdin; each answers exactly one line on stdout, "ok ..." or
// "error ...":
//
//   create title=T appid=A w=W h=H   make a window and wait until it is shown; "ok N"
//   title N T                        give window N another title
//   minimise N | hide N | destroy N  minimise it; unmap it (the toplevel goes away); delete it
//   quit
//
// Values take %XX escapes, so titles may hold spaces, newlines and any byte.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class Window final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(90, 120, 160));
    }
};

std::map<int, std::unique_ptr<Window>> windows;
int nextId = 1;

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

void answer(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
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
        std::map<std::string, std::string> keys;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::size_t eq = words[i].find('=');
            if (eq != std::string::npos)
                keys[words[i].substr(0, eq)] = unescape(words[i].substr(eq + 1));
        }
        // Qt gives a new toplevel the application's desktop file name as its app id.
        QGuiApplication::setDesktopFileName(QString::fromStdString(keys["appid"]));
        auto w = std::make_unique<Window>();
        w->setTitle(QString::fromStdString(keys["title"]));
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
    if (verb == "title") {
        // Qt puts the program's name in place of an empty title; a blank one KWin trims to
        // the empty caption asked for.
        const std::string title = words.size() > 2 ? unescape(words[2]) : "";
        w->setTitle(QString::fromStdString(title.empty() ? " " : title));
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
    QGuiApplication app(argc, argv);
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) {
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
