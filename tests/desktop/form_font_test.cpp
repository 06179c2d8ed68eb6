// SPDX-License-Identifier: MIT
// form_font_test.cpp: on a plain X server the form draws its text with a Japanese gothic, from the
// program's own font mapping alone (nothing of the system's font configuration maps its font).
#include "app/startup.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"
#include "winsys/sim/sim_desktop.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include <memory>

namespace {
// The proportional gothics the Debian package's dependency brings, either of them.
const QStringList kGothics = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                              QStringLiteral("Noto Sans CJK JP")};
} // namespace

class FormFontTest : public QObject {
    Q_OBJECT

    QtWidgetSet widgets;

private slots:
    void everyTextIsDrawnInAJapaneseGothic() {
        // What the machine alone makes of the form's font: it must not be the reason this passes.
        const QString unmapped = QFontInfo(QFont(QStringLiteral("ＭＳ Ｐゴシック"))).family();
        qInfo("without the program's mapping: %s", qPrintable(unmapped));
        prepareApplication();
        winsys::install(std::make_unique<winsys::sim::SimDesktop>());
        installWidgetSet(&widgets);
        auto form = std::make_unique<THauptform>();
        QWidget* window = QtWidgetSet::window(*form);
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        int checked = 0;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(window)) continue;
            ++checked;
            const QString family = widget->fontInfo().family();
            QVERIFY2(kGothics.contains(family),
                     qPrintable(QStringLiteral("%1 (%2) is drawn in %3")
                                    .arg(widget->objectName(),
                                         QString::fromLatin1(widget->metaObject()->className()),
                                         family)));
        }
        QVERIFY(checked > 0);
        form.reset();
        installWidgetSet(nullptr);
        winsys::install(nullptr);
    }
};

QTEST_MAIN(FormFontTest)
#include "form_font_test.moc"
