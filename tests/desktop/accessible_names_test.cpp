// SPDX-License-Identifier: MIT
// accessible_names_test.cpp: every control of the main window is named for assistive technology.
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/sim/sim_desktop.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}
} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

    QtWidgetSet widgets;
    std::unique_ptr<THauptform> form;
    QWidget* window = nullptr;

private slots:
    void init() {
        winsys::install(std::make_unique<winsys::sim::SimDesktop>());
        installWidgetSet(&widgets);
        form = std::make_unique<THauptform>();
        window = QtWidgetSet::window(*form);
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() {
        form.reset();
        installWidgetSet(nullptr);
        winsys::install(nullptr);
    }

    // The names a screen reader speaks: a control's own text, an edit's caption, and for
    // the list and the current-size numbers the caption that stands beside them on the form.
    void namedControl_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        const std::pair<const char*, const char*> rows[] = {
            {"FLName", "表示されているウィンドウ："},
            {"Fensterliste", "表示されているウィンドウ："},
            {"auffrischen", "リスト更新"},
            {"anpassen", "サイズ変更"},
            {"annullieren", "元に戻す"},
            {"jetzig", "現在のサイズ："},
            {"JBKennsatz", "横"},
            {"Jetzigbreite", "現在の横"},
            {"JHKennsatz", "縦"},
            {"Jetzighoehe", "現在の縦"},
            {"Ausmass", "サイズ："},
            {"Breite", "横"},
            {"Hoehe", "縦"},
            {"spezifiziert", "サイズ指定："},
            {"Alternative", "オプション"},
            {"Vorbringen", "実行時に手前に出す"},
            {"Auffrisch", "更新・選択時に数値を消す"},
        };
        for (const auto& [object, name] : rows)
            QTest::newRow(object) << QString::fromLatin1(object) << QString::fromUtf8(name);
    }
    void namedControl() {
        QFETCH(QString, object);
        QFETCH(QString, name);
        auto* widget = window->findChild<QWidget*>(object);
        QVERIFY2(widget, qPrintable(object));
        QCOMPARE(accessibleName(widget), name);
    }

    // The current-size labels keep their names when a selection fills in the numbers,
    // and read the numbers after them.
    void namesOutliveTextChanges() {
        form->Jetzigbreite.setCaption("640");
        form->Jetzighoehe.setCaption("480");
        QWidget* shownWidth = QtWidgetSet::widget(*form, form->Jetzigbreite);
        QCOMPARE(accessibleName(shownWidth), QStringLiteral("現在の横 640"));
        QCOMPARE(accessibleName(QtWidgetSet::widget(*form, form->Jetzighoehe)),
                 QStringLiteral("現在の縦 480"));
        QAccessibleInterface* width = QAccessible::queryAccessibleInterface(shownWidth);
        QCOMPARE(width->text(QAccessible::Value), QStringLiteral("640"));
    }

    // No control is left nameless, including those made in code (the radio items and the
    // edits' caption labels), so a new control without a name fails here.
    void everyFocusableControlAndLabelIsNamed() {
        int checked = 0;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(window)) continue;
            const bool focusable = widget->focusPolicy() != Qt::NoFocus;
            const bool captioned =
                qobject_cast<QLabel*>(widget) || qobject_cast<QGroupBox*>(widget);
            if (!focusable && !captioned) continue;
            // Qt's own parts of a control (a list's viewport, scroll bars) answer through it.
            if (!qobject_cast<QAbstractButton*>(widget) && !captioned &&
                widget->parentWidget() != window &&
                !qobject_cast<QGroupBox*>(widget->parentWidget()))
                continue;
            ++checked;
            QVERIFY2(!accessibleName(widget).trimmed().isEmpty(),
                     qPrintable(QStringLiteral("%1 (%2) has no accessible name")
                                    .arg(widget->objectName(),
                                         QString::fromLatin1(widget->metaObject()->className()))));
        }
        // At least the 17 controls of the form, its 4 radio items and the 2 edit captions.
        QCOMPARE_GE(checked, 23);
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "accessible_names_test.moc"
