// resize_test.cpp: "サイズ変更" and "元に戻す" over the simulated desktop, their record and their
// failures.
#include "fixture.h"

#include <QTest>

using winsys::Rect;

namespace {
// Selects the entry as a user would, by clicking it.
void pick(THauptform& f, int row) {
    clickEntry(f, row);
    QCOMPARE(f.Fensterliste->itemIndex(), row);
}

void type(QLineEdit* edit, const QString& text) {
    edit->clear();
    QTest::keyClicks(edit, text);
}

void resize(THauptform& f, const QString& width, const QString& height) {
    type(f.Breite, width);
    type(f.Hoehe, height);
    QTest::mouseClick(f.anpassen, Qt::LeftButton);
}

void undo(THauptform& f) {
    QTest::mouseClick(f.annullieren, Qt::LeftButton);
}
} // namespace

namespace QTest {
template <> char* toString(const Rect& r) {
    return qstrdup(QByteArray::number(r.Left) + "," + QByteArray::number(r.Top) + " → " +
                   QByteArray::number(r.Right) + "," + QByteArray::number(r.Bottom));
}
} // namespace QTest

class ResizeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Tolvarinsketta"); }

    void resizeKeepsTheCornerAndUndoGivesTheSizeBack() {
        Desktop d;
        const auto h = d.sim->add(window("editor", {10, 20, 110, 220}));
        THauptform& f = d.start();
        pick(f, 0);
        resize(f, "640", "480");
        QCOMPARE(d.sim->window(h)->rect, (Rect{10, 20, 650, 500}));
        QCOMPARE(f.Jetzigbreite->text(), QString("640"));
        QCOMPARE(f.Jetzighoehe->text(), QString("480"));
        QCOMPARE(f.Breite->text(), QString());
        QCOMPARE(f.Hoehe->text(), QString());
        QVERIFY(!THauptformProbe::Unveraendert(f));
        const Tbuffer& p = THauptformProbe::Puffer(f);
        QCOMPARE(p.Titel, std::string("editor"));
        QCOMPARE(p.AlteBreite, 100);
        QCOMPARE(p.AlteHoehe, 200);

        undo(f);
        QCOMPARE(d.sim->window(h)->rect, (Rect{10, 20, 110, 220}));
        QCOMPARE(f.Jetzigbreite->text(), QString("100"));
        QCOMPARE(f.Jetzighoehe->text(), QString("200"));
        // A second undo does the same again: there is one level and no redo.
        undo(f);
        QCOMPARE(d.sim->window(h)->rect, (Rect{10, 20, 110, 220}));
    }

    void labelsShowTheTextAsTypedAndEditsStayWithoutAuffrisch() {
        Desktop d;
        const auto h = d.sim->add(window("editor", {0, 0, 100, 100}));
        THauptform& f = d.start();
        f.Auffrisch->setChecked(false);
        pick(f, 0);
        resize(f, "  $280", "+0480");
        QCOMPARE(d.sim->window(h)->rect, (Rect{0, 0, 640, 480}));
        QCOMPARE(f.Jetzigbreite->text(), QString("  $280"));
        QCOMPARE(f.Jetzighoehe->text(), QString("+0480"));
        QCOMPARE(f.Breite->text(), QString("  $280"));
        QCOMPARE(f.Hoehe->text(), QString("+0480"));
    }

    void whatEachEditChanges_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<Rect>("after");
        QTest::addColumn<QString>("widthLabel");
        QTest::addColumn<QString>("heightLabel");
        QTest::addColumn<bool>("widthNoted");
        QTest::addColumn<bool>("heightNoted");
        // The window is 100 × 200 at 10, 20; the labels held "L" before.
        QTest::newRow("both empty") << ""
                                    << "" << Rect{10, 20, 110, 220} << "L"
                                    << "L" << false << false;
        QTest::newRow("width only") << "300"
                                    << "" << Rect{10, 20, 310, 220} << "300"
                                    << "L" << true << false;
        QTest::newRow("height only") << ""
                                     << "300" << Rect{10, 20, 110, 320} << "L"
                                     << "300" << false << true;
        QTest::newRow("same size") << "100"
                                   << "200" << Rect{10, 20, 110, 220} << "100"
                                   << "200" << false << false;
        QTest::newRow("zero keeps the size") << "0"
                                             << "0" << Rect{10, 20, 110, 220} << "100"
                                             << "200" << false << false;
        QTest::newRow("negative goes through") << "-5"
                                               << "250" << Rect{10, 20, 5, 270} << "-5"
                                               << "250" << true << true;
    }
    void whatEachEditChanges() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(Rect, after);
        QFETCH(QString, widthLabel);
        QFETCH(QString, heightLabel);
        QFETCH(bool, widthNoted);
        QFETCH(bool, heightNoted);
        Desktop d;
        const auto h = d.sim->add(window("editor", {10, 20, 110, 220}));
        THauptform& f = d.start();
        pick(f, 0);
        f.Jetzigbreite->setText("L");
        f.Jetzighoehe->setText("L");
        resize(f, width, height);
        QCOMPARE(d.sim->window(h)->rect, after);
        QCOMPARE(f.Jetzigbreite->text(), widthLabel);
        QCOMPARE(f.Jetzighoehe->text(), heightLabel);
        QVERIFY(!THauptformProbe::Unveraendert(f));
        QCOMPARE(f.Breite->text(), QString()); // cleared even when nothing changed
        const Tbuffer& p = THauptformProbe::Puffer(f);
        QCOMPARE(p.BreiteNotiert, widthNoted);
        QCOMPARE(p.HoeheNotiert, heightNoted);
        QCOMPARE(p.Titel, std::string(widthNoted || heightNoted ? "editor" : ""));
        QCOMPARE(p.AlteBreite, widthNoted ? 100 : 0);
        QCOMPARE(p.AlteHoehe, heightNoted ? 200 : 0);
    }

    void undoGivesBackOnlyWhatTheLastResizeChanged() {
        Desktop d;
        const auto a = d.sim->add(window("A", {0, 0, 100, 100}));
        const auto b = d.sim->add(window("B", {50, 50, 350, 250}));
        THauptform& f = d.start();
        pick(f, 0);
        resize(f, "640", "480");
        pick(f, 1);
        resize(f, "", "500");
        QCOMPARE(d.sim->window(b)->rect, (Rect{50, 50, 350, 550}));
        undo(f);
        // B's height comes back; its width is not replaced by A's old one.
        QCOMPARE(d.sim->window(b)->rect, (Rect{50, 50, 350, 250}));
        QCOMPARE(d.sim->window(a)->rect, (Rect{0, 0, 640, 480}));
        QCOMPARE(f.Jetzigbreite->text(), QString("300"));
        QCOMPARE(f.Jetzighoehe->text(), QString("200"));
    }

    void undoBeforeAnyNotedSizeMovesNothing() {
        Desktop d;
        d.sim->add(window("", {0, 0, 100, 100})); // an untitled window is no target either
        d.sim->add(window("editor", {0, 0, 100, 100}));
        THauptform& f = d.start();
        undo(f);
        QCOMPARE(d.sim->moveCount, 0);
        QCOMPARE(f.Jetzigbreite->text(), QString("0"));
        QCOMPARE(f.Jetzighoehe->text(), QString("0"));
        // A finished resize that noted nothing leaves the record empty too.
        pick(f, 0);
        resize(f, "100", "");
        const int moves = d.sim->moveCount;
        undo(f);
        QCOMPARE(d.sim->moveCount, moves);
        QCOMPARE(f.Jetzigbreite->text(), QString("0"));
    }

    void undoActsOnTheRecordedWindowAfterTheListChanged() {
        Desktop d;
        const auto a = d.sim->add(window("A", {0, 0, 100, 100}));
        const auto b = d.sim->add(window("B", {0, 0, 300, 300}));
        THauptform& f = d.start();
        pick(f, 0);
        resize(f, "640", "480");
        QTest::mouseClick(f.auffrischen, Qt::LeftButton);
        pick(f, 1);
        undo(f);
        QCOMPARE(d.sim->window(a)->rect, (Rect{0, 0, 100, 100}));
        QCOMPARE(d.sim->window(b)->rect, (Rect{0, 0, 300, 300}));
    }

    void noSelectionAsksForAWindowAndChangesNothing() {
        Desktop d;
        d.sim->add(window("editor"));
        THauptform& f = d.start();
        f.Breite->setText("640");
        const ShownBox box = catchBox([&] { QTest::mouseClick(f.anpassen, Qt::LeftButton); });
        QVERIFY(box.shown);
        QCOMPARE(box.text, QString("ウィンドウを選んでください"));
        QCOMPARE(box.title, QString("Tolvarinsketta"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(d.sim->moveCount, 0);
        QVERIFY(THauptformProbe::Unveraendert(f));
        QCOMPARE(f.Breite->text(), QString("640"));
    }

    void textThatIsNoIntegerIsRefusedBeforeAnythingIsNoted_data() {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank after the width") << "640 "
                                               << "480"
                                               << "'640 ' は整数ではありません.";
        QTest::newRow("bad height, good width") << "700"
                                                << "4x0"
                                                << "'4x0' は整数ではありません.";
        QTest::newRow("markup") << "<b>1</b>"
                                << ""
                                << "'<b>1</b>' は整数ではありません.";
    }
    void textThatIsNoIntegerIsRefusedBeforeAnythingIsNoted() {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QString, shown);
        Desktop d;
        const auto a = d.sim->add(window("A", {0, 0, 100, 100}));
        const auto b = d.sim->add(window("B", {5, 5, 305, 305}));
        THauptform& f = d.start();
        f.Auffrisch->setChecked(false);
        pick(f, 0);
        resize(f, "640", "480");
        f.Vorbringen->setChecked(true);
        pick(f, 1);
        const int moves = d.sim->moveCount;
        type(f.Breite, width);
        type(f.Hoehe, height);
        const ShownBox box = catchBox([&] { QTest::mouseClick(f.anpassen, Qt::LeftButton); });
        QVERIFY(box.shown);
        QCOMPARE(box.text, shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QString("Tolvarinsketta"));
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(d.sim->moveCount, moves);
        QCOMPARE(d.sim->raiseCount, 0);
        QCOMPARE(d.sim->window(b)->rect, (Rect{5, 5, 305, 305}));
        QCOMPARE(f.Breite->text(), width);
        QCOMPARE(f.Hoehe->text(), height);
        QCOMPARE(f.Jetzigbreite->text(), QString("300"));
        // The record of the last good resize survives; the lookup itself is kept.
        QCOMPARE(THauptformProbe::Puffer(f).Titel, std::string("A"));
        QCOMPARE(THauptformProbe::Puffer(f).AlteBreite, 100);
        QCOMPARE(THauptformProbe::Zielfenster(f), b);
        undo(f);
        QCOMPARE(d.sim->window(a)->rect, (Rect{0, 0, 100, 100}));
    }

    void theErrorBeforeAnyGoodResizeKeepsUnveraendert() {
        Desktop d;
        d.sim->add(window("A"));
        THauptform& f = d.start();
        pick(f, 0);
        type(f.Breite, "abc");
        QVERIFY(catchBox([&] { QTest::mouseClick(f.anpassen, Qt::LeftButton); }).shown);
        QVERIFY(THauptformProbe::Unveraendert(f));
    }

    void vorbringenRaisesTheWindow_data() {
        QTest::addColumn<bool>("vorbringen");
        QTest::newRow("checked") << true;
        QTest::newRow("unchecked") << false;
    }
    void vorbringenRaisesTheWindow() {
        QFETCH(bool, vorbringen);
        Desktop d;
        const auto top = d.sim->add(window("top"));
        const auto low = d.sim->add(window("low"));
        THauptform& f = d.start();
        f.Vorbringen->setChecked(vorbringen);
        pick(f, 1);
        resize(f, "640", "480");
        QCOMPARE(d.sim->stacking().front(), vorbringen ? low : top);
    }

    void duplicateTitlesActOnTheFirstWindowFoundEvenUnlisted() {
        Desktop d;
        auto hiddenTwin = window("twin", {0, 0, 10, 10});
        hiddenTwin.iconic = true;
        const auto first = d.sim->add(hiddenTwin);
        const auto second = d.sim->add(window("twin", {0, 0, 20, 20}));
        d.sim->add(window("twin", {0, 0, 30, 30}));
        THauptform& f = d.start();
        QCOMPARE(f.Fensterliste->count(), 2);
        pick(f, 1);
        resize(f, "640", "480");
        QCOMPARE(d.sim->window(first)->rect, (Rect{0, 0, 640, 480}));
        QCOMPARE(d.sim->window(second)->rect, (Rect{0, 0, 20, 20}));
        undo(f);
        QCOMPARE(d.sim->window(first)->rect, (Rect{0, 0, 10, 10}));
    }

    void theResizeKeepsThePresetAndTheUndoClearsIt() {
        Desktop d;
        d.sim->add(window("editor"));
        THauptform& f = d.start();
        pick(f, 0);
        f.spezifiziert->buttons()[2]->click();
        QCOMPARE(f.Breite->text(), QString("800"));
        QTest::mouseClick(f.anpassen, Qt::LeftButton);
        QCOMPARE(f.spezifiziert->itemIndex(), 2);
        undo(f);
        QCOMPARE(f.spezifiziert->itemIndex(), -1);
    }

    void aWindowGoneSinceTheListWasBuiltMovesNothing() {
        Desktop d;
        const auto a = d.sim->add(window("A", {0, 0, 100, 100}));
        const auto b = d.sim->add(window("B", {0, 0, 300, 300}));
        THauptform& f = d.start();
        pick(f, 0); // reads A's frame
        d.sim->remove(a);
        pick(f, 1);
        d.sim->remove(b);
        resize(f, "640", "");
        QCOMPARE(d.sim->moveCount, 0);
        QCOMPARE(f.Jetzigbreite->text(), QString("640"));
        QVERIFY(!THauptformProbe::Unveraendert(f));
        // The sizes came from the last frame read, B's: so its width is what was noted.
        QCOMPARE(THauptformProbe::Puffer(f).AlteBreite, 300);
        QCOMPARE(THauptformProbe::Zielfenster(f), winsys::Handle{0});
    }

    void extremeFramesAndNumbersDoNotOverflow() {
        Desktop d;
        const auto h = d.sim->add(window("huge", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
        THauptform& f = d.start();
        f.Auffrisch->setChecked(false);
        pick(f, 0);
        QCOMPARE(f.Jetzigbreite->text(), QString("2147483647"));
        resize(f, "2147483647", "-2147483648");
        QCOMPARE(d.sim->window(h)->rect, (Rect{INT32_MIN, INT32_MIN, -1, INT32_MIN}));
        // The noted width was saturated to the widest size a number can hold.
        undo(f);
        QCOMPARE(d.sim->window(h)->rect, (Rect{INT32_MIN, INT32_MIN, -1, -1}));
    }
};

QTEST_MAIN(ResizeTest)
#include "resize_test.moc"
