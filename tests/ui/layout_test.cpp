// layout_test.cpp: the form as laid out: geometry, texts, settings, window flags and tab order.
#include "fixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

class LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Tolvarinsketta"); }

    void controlsStandWhereLaidOutWithTheirTexts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        auto row = [](const char* name, const char* parent, QRect g, const char* text) {
            QTest::newRow(name) << name << parent << g << QString::fromUtf8(text);
        };
        row("FLName", "THauptform", {8, 16, 131, 12}, "表示されているウィンドウ：");
        row("Ausmass", "THauptform", {8, 184, 185, 49}, "サイズ：");
        row("Breite", "Ausmass", {40, 16, 41, 20}, "");
        row("Hoehe", "Ausmass", {120, 16, 41, 20}, "");
        row("anpassen", "THauptform", {232, 64, 73, 25}, "サイズ変更");
        row("annullieren", "THauptform", {232, 96, 73, 25}, "元に戻す");
        row("spezifiziert", "THauptform", {208, 128, 97, 193}, "サイズ指定：");
        row("Fensterliste", "THauptform", {8, 32, 209, 89}, "");
        row("auffrischen", "THauptform", {232, 32, 73, 25}, "リスト更新");
        row("jetzig", "THauptform", {8, 128, 185, 49}, "現在のサイズ：");
        row("JBKennsatz", "jetzig", {24, 24, 12, 12}, "横");
        row("Jetzigbreite", "jetzig", {40, 24, 41, 12}, "");
        row("JHKennsatz", "jetzig", {104, 24, 12, 12}, "縦");
        row("Jetzighoehe", "jetzig", {120, 24, 41, 12}, "");
        row("Alternative", "THauptform", {8, 240, 185, 81}, "オプション");
        row("Vorbringen", "Alternative", {8, 24, 169, 17}, "実行時に手前に出す");
        row("Auffrisch", "Alternative", {8, 48, 169, 17}, "更新・選択時に数値を消す");
    }
    void controlsStandWhereLaidOutWithTheirTexts() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        Desktop d;
        THauptform& f = d.start();
        auto* w = f.findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
        QString shown;
        if (auto* l = qobject_cast<QLabel*>(w))
            shown = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            shown = g->title();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            shown = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            shown = e->text();
        QCOMPARE(shown, text);
        if (auto* l = qobject_cast<QLabel*>(w)) QCOMPARE(l->textFormat(), Qt::PlainText);
    }

    void editCaptionsStandLeftOfTheirEdits() {
        Desktop d;
        THauptform& f = d.start();
        for (LabeledEdit* edit : {f.Breite, f.Hoehe}) {
            QLabel* label = edit->label();
            QCOMPARE(label->parentWidget(), f.Ausmass);
            QCOMPARE(label->geometry().right() + 1 + 3, edit->x());
            QCOMPARE(label->geometry().center().y(), edit->geometry().center().y());
            QVERIFY(label->isVisible());
        }
        QCOMPARE(f.Breite->labelText(), QString("横"));
        QCOMPARE(f.Hoehe->labelText(), QString("縦"));
        QCOMPARE(f.Breite->accessibleName(), QString("横"));
    }

    void windowIsFixedSizeWithCaptionFontAndFlags() {
        Desktop d;
        THauptform& f = d.start();
        QCOMPARE(f.windowTitle(), QString("Tolvarinsketta Ver. 0.2"));
        QCOMPARE(f.size(), QSize(314, 329));
        QCOMPARE(f.minimumSize(), QSize(314, 329));
        QCOMPARE(f.maximumSize(), QSize(314, 329));
        QCOMPARE(f.pos(), QPoint(191, 106));
        const Qt::WindowFlags flags = f.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(f.font().family(), QString("ＭＳ Ｐゴシック"));
        QCOMPARE(QFontInfo(f.font()).pixelSize(), 12);
        QCOMPARE(f.spezifiziert->items(),
                 QStringList({"自由サイズ", "640*480", "800*600", "1024*768"}));
        QCOMPARE(f.Jetzigbreite->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(f.Jetzighoehe->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        for (QPushButton* b : {f.anpassen, f.annullieren, f.auffrischen}) {
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
        }
    }

    void tabWalksTheControlsInOrderAndSkipsGroupFrames() {
        Desktop d;
        d.sim->add(window("editor"));
        THauptform& f = d.start();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(QApplication::focusWidget(), f.Breite);
        const QList<QWidget*> expected = {
            f.Hoehe,        f.anpassen,    f.annullieren, f.spezifiziert->buttons()[0],
            f.Fensterliste, f.auffrischen, f.Vorbringen,  f.Auffrisch,
            f.Breite};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void aResizeAndItsUndoNeedOnlyTheKeyboard() {
        Desktop d;
        const auto h = d.sim->add(window("editor", {0, 0, 100, 100}));
        THauptform& f = d.start();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto press = [](Qt::Key key, int times = 1) {
            for (int i = 0; i < times; ++i)
                QTest::keyClick(QApplication::focusWidget(), key);
        };
        press(Qt::Key_Tab, 5);
        QCOMPARE(QApplication::focusWidget(), f.Fensterliste);
        press(Qt::Key_Down);
        QCOMPARE(f.Jetzigbreite->text(), QString("100"));
        press(Qt::Key_Tab, 4);
        QTest::keyClicks(QApplication::focusWidget(), "640");
        press(Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "480");
        press(Qt::Key_Tab);
        press(Qt::Key_Return);
        QCOMPARE(d.sim->window(h)->rect, (winsys::Rect{0, 0, 640, 480}));
        press(Qt::Key_Tab);
        press(Qt::Key_Space);
        QCOMPARE(d.sim->window(h)->rect, (winsys::Rect{0, 0, 100, 100}));
    }

    void enterClicksOnlyTheFocusedButtonAndEscapeNothing() {
        Desktop d;
        d.sim->add(window("editor", {0, 0, 100, 100}));
        THauptform& f = d.start();
        f.Fensterliste->setItemIndex(0);
        f.Auffrisch->setChecked(false);
        f.Breite->setText("500");
        QTest::keyClick(f.Breite, Qt::Key_Return);
        QTest::keyClick(f.Breite, Qt::Key_Escape);
        QCOMPARE(d.sim->moveCount, 0);
        QVERIFY(f.isVisible());
        QTest::keyClick(f.anpassen, Qt::Key_Return);
        QCOMPARE(d.sim->window(d.sim->stacking()[0])->rect, (winsys::Rect{0, 0, 500, 100}));
        QTest::keyClick(f.annullieren, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(d.sim->window(d.sim->stacking()[0])->rect, (winsys::Rect{0, 0, 100, 100}));
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
