// SPDX-License-Identifier: MIT
// desktop_form.h: the main window on the real X server, as the program starts it, for Qt Test.
#pragma once

#include "app/startup.h"
#include "ui/Unit1.h"
#include "ui/qt/list_box.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>
#include <QGuiApplication>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

// Reads the private state of the main window.
class THauptformProbe {
public:
    static winsys::Handle Zielfenster(const THauptform& f) { return f.Zielfenster; }
};

// The X11 backend installed and the form shown with the class the program gives it, so
// the list leaves it out; any modal box is closed and counted, as none is expected.
struct DesktopForm {
    winsys::x11::X11Backend* backend = nullptr;
    QtWidgetSet widgets;
    std::unique_ptr<THauptform> form;
    QWidget* window = nullptr;
    QTimer boxCloser;
    int boxes = 0;

    bool open() {
        std::string error;
        auto opened = winsys::x11::X11Backend::open(nullptr, &error);
        if (!opened) {
            qWarning("%s", error.c_str());
            return false;
        }
        backend = opened.get();
        winsys::install(std::move(opened));
        installWidgetSet(&widgets);
        form = std::make_unique<THauptform>();
        window = QtWidgetSet::window(*form);
        if (!qApp->nativeInterface<QNativeInterface::QX11Application>()) return false;
        setWindowClass(*window);
        form->Show();
        QObject::connect(&boxCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                box->done(0);
            }
        });
        boxCloser.start(50);
        return QTest::qWaitForWindowExposed(window);
    }
    void close() {
        boxCloser.stop();
        form.reset();
        installWidgetSet(nullptr);
        winsys::install(nullptr);
        backend = nullptr;
    }

    TListBox& list() { return form->Fensterliste; }
    ListBox& drawnList() { return *static_cast<ListBox*>(QtWidgetSet::widget(*form, list())); }
    // What row index of the list shows on the screen.
    QString shownRow(int index) { return drawnList().item(index)->text(); }
    void click(const TControl& control) {
        QTest::mouseClick(QtWidgetSet::widget(*form, control), Qt::LeftButton);
    }
    void refresh() { click(form->auffrischen); }
    // Clicks entry index as a user would: scrolled into view, then pressed in its middle.
    void clickEntry(int index) {
        QListWidgetItem* item = drawnList().item(index);
        drawnList().scrollToItem(item);
        QTest::mouseClick(drawnList().viewport(), Qt::LeftButton, {},
                          drawnList().visualItemRect(item).center());
    }
    void resize(const QString& width, const QString& height) {
        form->Breite.setText(width.toStdString());
        form->Hoehe.setText(height.toStdString());
        click(form->anpassen);
    }
    void undo() { click(form->annullieren); }
    winsys::Handle target() const { return THauptformProbe::Zielfenster(*form); }
};
