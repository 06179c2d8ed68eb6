// SPDX-License-Identifier: MIT
// x11_road_test.cpp: the whole road of a resize on a real X server, clicked through the window by
// xdotool.
//
// The main window runs in this process over the backend the start-up picks (the X11 one, or
// i3's under i3), so its controls can be read;
// every input reaches it as a real X event sent by xdotool, and the target window is a real
// client whose frame is read back from the server.
#include "app/backend_choice.h"
#include "tests/support/shown_form.h"
#include "tests/support/x11_client.h"
#include "ui/Unit1.h"
#include "ui/qt/list_box.h"
#include "ui/qt/qt_widget_set.h"
#include "ui/qt/radio_group.h"
#include "winsys/i3/i3_backend.h"
#include "winsys/x11/x11_backend.h"

#include <QApplication>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

using winsys::Rect;

namespace {

// Sends real input through the X server with xdotool, at a control's centre.
void xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
}

void clickOn(QWidget* control, QPoint at = {}) {
    QWidget* top = control->window();
    const QPoint p = control->mapTo(top, at.isNull() ? control->rect().center() : at);
    xdotool({"mousemove", "--sync", "--window", QString::number(top->winId()),
             QString::number(p.x()), QString::number(p.y()), "click", "1"});
}

// The Qt widget that draws a control of the form.
QWidget* drawn(const THauptform& f, const TControl& control) {
    return QtWidgetSet::widget(f, control);
}

void typeInto(const THauptform& f, TLabeledEdit& edit, const QString& text) {
    clickOn(drawn(f, edit));
    QTRY_COMPARE(QApplication::focusWidget(), drawn(f, edit));
    xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    if (!text.isEmpty()) xdotool({"type", "--delay", "20", text});
    QTRY_COMPARE(QString::fromStdString(edit.text()), text);
}

QString caption(const TLabel& label) {
    return QString::fromStdString(label.caption());
}

QStringList entries(const THauptform& f) {
    QStringList out;
    for (int i = 0; i < f.Fensterliste.count(); ++i)
        out << QString::fromStdString(f.Fensterliste.entry(i));
    return out;
}

} // namespace

class RoadTest : public QObject {
    Q_OBJECT

    x11test::Client client;
    x11test::Server server;
    winsys::Handle target = 0;
    testsupport::ShownForm shown;
    THauptform* form = nullptr;
    QWidget* window = nullptr;

private slots:
    void initTestCase() {
        BackendChoice choice = chooseBackend();
        QVERIFY2(choice.backend, choice.error.c_str());
        auto* x11 = dynamic_cast<winsys::x11::X11Backend*>(choice.backend.get());
        if (auto* i3 = dynamic_cast<winsys::i3::I3Backend*>(choice.backend.get())) x11 = &i3->x11();
        QVERIFY2(x11, choice.name.c_str());
        // Patient with a window manager slowed down by the tests running beside this one.
        x11->setSettleTimeout(10000, 1500);
        winsys::install(std::move(choice.backend));
        target = client.create("name=%E9%81%93%20target class=Target x=420 y=260 w=300 h=200");
        client.create("name=bystander class=Other x=700 y=600 w=200 h=150");
        client.settle();
        QVERIFY(shown.open());
        form = &shown.form();
        window = shown.window();
    }
    void cleanupTestCase() {
        // The road raises no message box.
        QCOMPARE(shown.boxes, QStringList{});
        shown.close();
        form = nullptr;
        window = nullptr;
        winsys::install(nullptr);
    }

    void refreshListsOtherProgramsWindowsButNotItsOwn() {
        clickOn(drawn(*form, form->auffrischen));
        QTRY_VERIFY(entries(*form).contains("道 target"));
        QVERIFY(entries(*form).contains("bystander"));
        QVERIFY(!entries(*form).contains("Tolvarinsketta Ver. 0.2"));
    }

    void selectingShowsTheFrameSizeTheServerReports() {
        form->Auffrisch.setChecked(false);
        const int row = static_cast<int>(entries(*form).indexOf("道 target"));
        auto* list = static_cast<ListBox*>(drawn(*form, form->Fensterliste));
        clickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
        QTRY_COMPARE(form->Fensterliste.itemIndex(), row);
        const Rect outer = server.outer(target);
        QCOMPARE(caption(form->Jetzigbreite), QString::number(outer.Right - outer.Left));
        QCOMPARE(caption(form->Jetzighoehe), QString::number(outer.Bottom - outer.Top));
        QCOMPARE(form->Breite.text(), form->Jetzigbreite.caption());
    }

    void aPresetThenResizeGivesTheExactOuterSizeAndUndoGivesItBack() {
        const Rect before = server.outer(target);
        clickOn(static_cast<RadioGroup*>(drawn(*form, form->spezifiziert))->buttons()[1]);
        QTRY_COMPARE(form->Breite.text(), std::string("640"));
        clickOn(drawn(*form, form->anpassen));
        QTRY_COMPARE(server.outer(target),
                     (Rect{before.Left, before.Top, before.Left + 640, before.Top + 480}));
        QCOMPARE(caption(form->Jetzigbreite), QString("640"));

        clickOn(drawn(*form, form->annullieren));
        QTRY_COMPARE(server.outer(target), before);
        QCOMPARE(caption(form->Jetzighoehe), QString::number(before.Bottom - before.Top));
        QCOMPARE(form->spezifiziert.itemIndex(), -1);
    }

    void typedSizesWithRaiseEndOnTop() {
        const Rect before = server.outer(target);
        clickOn(drawn(*form, form->Vorbringen));
        QTRY_VERIFY(form->Vorbringen.checked());
        typeInto(*form, form->Breite, "500");
        typeInto(*form, form->Hoehe, "$140"); // hexadecimal 320
        clickOn(drawn(*form, form->anpassen));
        QTRY_COMPARE(server.outer(target),
                     (Rect{before.Left, before.Top, before.Left + 500, before.Top + 320}));
        QTRY_COMPARE(
            server.orderTopFirst({target, static_cast<winsys::Handle>(window->winId())}).front(),
            target);
        QCOMPARE(caption(form->Jetzighoehe), QString("$140"));
    }
};

QTEST_MAIN(RoadTest)
#include "x11_road_test.moc"
