// SPDX-License-Identifier: MIT
// desktop_form.h: the main window on the real X server, as the program starts it, for Qt Test.
#pragma once

#include "tests/support/form_probe.h"
#include "tests/support/shown_form.h"
#include "ui/qt/list_box.h"
#include "winsys/x11/x11_backend.h"

#include <QGuiApplication>
#include <QListWidgetItem>
#include <QTest>

#include <memory>
#include <string>

// The X11 backend installed and the form shown, so the list leaves it out; a modal box is
// closed and counted, as none is expected.
struct DesktopForm {
    winsys::x11::X11Backend* backend = nullptr;
    testsupport::ShownForm shown;
    THauptform* form = nullptr;
    QWidget* window = nullptr;

    bool open() {
        std::string error;
        auto opened = winsys::x11::X11Backend::open(nullptr, &error);
        if (!opened) {
            qWarning("%s", error.c_str());
            return false;
        }
        backend = opened.get();
        winsys::install(std::move(opened));
        // The class that keeps the form out of its list is an X11 property.
        if (!qApp->nativeInterface<QNativeInterface::QX11Application>()) return false;
        const bool exposed = shown.open();
        form = &shown.form();
        window = shown.window();
        return exposed;
    }
    void close() {
        shown.close();
        form = nullptr;
        window = nullptr;
        winsys::install(nullptr);
        backend = nullptr;
    }
    int boxes() const { return static_cast<int>(shown.boxes.size()); }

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
