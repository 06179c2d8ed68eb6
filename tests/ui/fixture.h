// fixture.h: a main window over a fresh simulated desktop, and a catcher for the modal boxes it
// shows.
#pragma once

#include "ui/Unit1.h"
#include "winsys/sim/sim_desktop.h"

#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Reads the private state of the main window.
class THauptformProbe {
public:
    static winsys::Handle Zielfenster(const THauptform& f) { return f.Zielfenster; }
    static winsys::Rect Zielrechteck(const THauptform& f) { return f.Zielrechteck; }
    static const Tbuffer& Puffer(const THauptform& f) { return f.Puffer; }
    static bool Unveraendert(const THauptform& f) { return f.Unveraendert; }
};

inline winsys::sim::SimWindow window(const char* title, winsys::Rect rect = {10, 20, 110, 220},
                                     const char* cls = "XTerm") {
    winsys::sim::SimWindow w;
    w.title = title;
    w.className = cls;
    w.rect = rect;
    return w;
}

// Installs a new simulated desktop; the form is made by start() once windows are added.
struct Desktop {
    winsys::sim::SimDesktop* sim;
    std::unique_ptr<THauptform> form;

    Desktop() {
        auto owned = std::make_unique<winsys::sim::SimDesktop>();
        sim = owned.get();
        winsys::install(std::move(owned));
    }
    ~Desktop() {
        form.reset();
        winsys::install(nullptr);
    }
    THauptform& start() {
        form = std::make_unique<THauptform>();
        form->show();
        return *form;
    }
};

// Clicks a list entry as a user would.
inline void clickEntry(THauptform& f, int row) {
    const QRect r = f.Fensterliste->visualItemRect(f.Fensterliste->item(row));
    QTest::mouseClick(f.Fensterliste->viewport(), Qt::LeftButton, {}, r.center());
}

// What a modal box showed before the catcher closed it.
struct ShownBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    int buttons = 0;
};

// Runs action; the first modal box it opens is recorded and closed with Enter.
inline ShownBox catchBox(const std::function<void()>& action) {
    ShownBox seen;
    QTimer timer; // local, so it cannot fire into a later test
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = {true,        box->windowTitle(), box->text(),
                box->icon(), box->textFormat(),  static_cast<int>(box->buttons().size())};
        QTest::keyClick(box, Qt::Key_Return);
    });
    timer.start(0);
    action();
    timer.stop();
    return seen;
}
