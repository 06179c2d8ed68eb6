// selection_test.cpp: picking a window shows its size; presets fill the edits; mouse and keyboard
// events.
#include "fixture.h"

#include <QSignalSpy>
#include <QTest>

using winsys::Rect;

namespace {
QString sizes(const THauptform& f) {
    return f.Jetzigbreite->text() + "x" + f.Jetzighoehe->text() + " edits " + f.Breite->text() +
           "x" + f.Hoehe->text();
}
} // namespace

class SelectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Tolvarinsketta"); }

    void selectingShowsTheOuterSize_data() {
        QTest::addColumn<bool>("auffrisch");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Auffrisch checked") << true << "300x200 edits x";
        QTest::newRow("Auffrisch unchecked") << false << "300x200 edits 300x200";
    }
    void selectingShowsTheOuterSize() {
        QFETCH(bool, auffrisch);
        QFETCH(QString, shown);
        Desktop d;
        d.sim->add(window("other", {0, 0, 1, 1}));
        const auto h = d.sim->add(window("editor", {-50, 10, 250, 210}));
        THauptform& f = d.start();
        f.Auffrisch->setChecked(auffrisch);
        f.spezifiziert->setItemIndex(3);
        clickEntry(f, 1);
        QCOMPARE(sizes(f), shown);
        QCOMPARE(THauptformProbe::Zielfenster(f), h);
        QCOMPARE(f.spezifiziert->itemIndex(), -1);
        QCOMPARE(d.sim->moveCount, 0);
    }

    void aTitleWhoseWindowWentShowsTheLastFrameRead() {
        Desktop d;
        const auto a = d.sim->add(window("A", {0, 0, 640, 480}));
        const auto b = d.sim->add(window("B", {0, 0, 800, 600}));
        THauptform& f = d.start();
        f.Auffrisch->setChecked(false);
        d.sim->remove(a);
        clickEntry(f, 0);
        QCOMPARE(sizes(f), QString("0x0 edits 0x0")); // nothing read since start
        clickEntry(f, 1);
        d.sim->remove(b);
        clickEntry(f, 0);
        QCOMPARE(sizes(f), QString("800x600 edits 800x600"));
        QCOMPARE(THauptformProbe::Zielfenster(f), winsys::Handle{0});
    }

    void duplicateTitlesShowTheFirstWindowFound() {
        Desktop d;
        auto hidden = window("twin", {0, 0, 11, 22});
        hidden.visible = false;
        d.sim->add(hidden);
        d.sim->add(window("twin", {0, 0, 33, 44}));
        d.sim->add(window("twin", {0, 0, 55, 66}));
        THauptform& f = d.start();
        clickEntry(f, 1);
        QCOMPARE(f.Jetzigbreite->text(), QString("11"));
        QCOMPARE(f.Jetzighoehe->text(), QString("22"));
    }

    void presetsFillTheEdits_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("auffrisch");
        QTest::addColumn<QString>("edits");
        QTest::newRow("640*480") << 1 << true << "640x480";
        QTest::newRow("800*600") << 2 << true << "800x600";
        QTest::newRow("1024*768") << 3 << false << "1024x768";
        QTest::newRow("free size clears with Auffrisch") << 0 << true << "x";
        QTest::newRow("free size keeps without Auffrisch") << 0 << false << "12x34";
    }
    void presetsFillTheEdits() {
        QFETCH(int, item);
        QFETCH(bool, auffrisch);
        QFETCH(QString, edits);
        Desktop d;
        d.sim->add(window("editor"));
        THauptform& f = d.start();
        clickEntry(f, 0);
        f.Auffrisch->setChecked(auffrisch);
        f.Breite->setText("12");
        f.Hoehe->setText("34");
        QTest::mouseClick(f.spezifiziert->buttons()[item], Qt::LeftButton);
        QCOMPARE(f.spezifiziert->itemIndex(), item);
        QCOMPARE(f.Breite->text() + "x" + f.Hoehe->text(), edits);
        QCOMPARE(f.Fensterliste->itemIndex(), 0); // a preset leaves the list selection alone
        QCOMPARE(d.sim->moveCount, 0);
    }

    void pickingTheSelectedPresetAgainFiresNothing() {
        Desktop d;
        d.sim->add(window("editor"));
        THauptform& f = d.start();
        clickEntry(f, 0);
        QRadioButton* preset = f.spezifiziert->buttons()[1];
        QTest::mouseClick(preset, Qt::LeftButton);
        QTest::mouseClick(f.anpassen, Qt::LeftButton);
        QCOMPARE(f.Breite->text(), QString()); // the resize emptied the edits
        QTest::mouseClick(preset, Qt::LeftButton);
        QCOMPARE(f.Breite->text(), QString());
        // Another item first clears the way.
        QTest::mouseClick(f.spezifiziert->buttons()[2], Qt::LeftButton);
        QTest::mouseClick(preset, Qt::LeftButton);
        QCOMPARE(f.Breite->text(), QString("640"));
    }

    void arrowKeysInThePresetGroupPickItems() {
        Desktop d;
        THauptform& f = d.start();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QSignalSpy picked(f.spezifiziert, &RadioGroup::picked);
        QTest::mouseClick(f.spezifiziert->buttons()[1], Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), f.spezifiziert->buttons()[1]);
        QTest::keyClick(f.spezifiziert->buttons()[1], Qt::Key_Down);
        QCOMPARE(f.spezifiziert->itemIndex(), 2);
        QCOMPARE(f.Breite->text(), QString("800"));
        QCOMPARE(picked.count(), 2);
        f.spezifiziert->setItemIndex(-1);
        QCOMPARE(f.spezifiziert->itemIndex(), -1);
        QCOMPARE(picked.count(), 2);
    }

    void listEventsComeFromTheUserOnly() {
        Desktop d;
        for (const char* t : {"alpha", "beta", "gamma", "delta"})
            d.sim->add(window(t));
        THauptform& f = d.start();
        QSignalSpy fired(f.Fensterliste, &ListBox::userSelected);
        f.Fensterliste->setFocus();
        // With nothing selected, End selects the last entry.
        QTest::keyClick(f.Fensterliste, Qt::Key_End);
        QCOMPARE(f.Fensterliste->itemIndex(), 3);
        QCOMPARE(fired.count(), 1);
        fired.clear();
        clickEntry(f, 1);
        QCOMPARE(fired.count(), 1);
        clickEntry(f, 1); // the same entry again changes nothing
        QCOMPARE(fired.count(), 1);
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown})
            QTest::keyClick(f.Fensterliste, key);
        QCOMPARE(fired.count(), 6);
        QTest::keyClick(f.Fensterliste, Qt::Key_End); // already at the end after Page Down
        QCOMPARE(fired.count(), 6);
        // Program changes stay silent.
        f.Fensterliste->setItemIndex(0);
        QTest::mouseClick(f.auffrischen, Qt::LeftButton);
        QCOMPARE(fired.count(), 6);
    }

    void typingSelectsByPrefix_data() {
        QTest::addColumn<QString>("keys"); // letters typed; '<' is Backspace; '|' a pause of 500 ms
        QTest::addColumn<QList<int>>("selected"); // selection after each key, -1 for none
        QTest::addColumn<QList<int>>("fired");    // events so far after each key
        // Entries: Beta, alpha, Alpine, gamma, alp.
        QTest::newRow("prefix grows") << "alpi" << QList<int>{1, 1, 1, 2} << QList<int>{1, 2, 3, 4};
        QTest::newRow("case is ignored") << "GA" << QList<int>{3, 3} << QList<int>{1, 2};
        QTest::newRow("no match keeps the selection")
            << "gx" << QList<int>{3, 3} << QList<int>{1, 1};
        QTest::newRow("a pause starts a new prefix")
            << "a|b" << QList<int>{1, 0} << QList<int>{1, 2};
        QTest::newRow("no pause continues it") << "ab" << QList<int>{1, 1} << QList<int>{1, 1};
        QTest::newRow("backspace shortens")
            << "alpi<" << QList<int>{1, 1, 1, 2, 1} << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("backspace to empty selects the first")
            << "g<" << QList<int>{3, 0} << QList<int>{1, 2};
        QTest::newRow("backspace on nothing does nothing")
            << "<" << QList<int>{-1} << QList<int>{0};
    }
    void typingSelectsByPrefix() {
        QFETCH(QString, keys);
        QFETCH(QList<int>, selected);
        QFETCH(QList<int>, fired);
        Desktop d;
        for (const char* t : {"Beta", "alpha", "Alpine", "gamma", "alp"})
            d.sim->add(window(t));
        THauptform& f = d.start();
        std::int64_t now = 1000;
        f.Fensterliste->setClock([&now] { return now; });
        QSignalSpy events(f.Fensterliste, &ListBox::userSelected);
        int step = 0;
        for (QChar k : keys) {
            if (k == '|') {
                now += ListBox::kTypingPause;
                continue;
            }
            now += ListBox::kTypingPause - 1; // just under the pause
            if (k == '<')
                QTest::keyClick(f.Fensterliste, Qt::Key_Backspace);
            else
                QTest::keyClicks(f.Fensterliste, QString(k));
            QCOMPARE(f.Fensterliste->itemIndex(), selected[step]);
            QCOMPARE(events.count(), fired[step]);
            ++step;
        }
        QCOMPARE(step, selected.size());
    }

    void typingShowsTheSelectedWindowsSize() {
        Desktop d;
        d.sim->add(window("alpha", {0, 0, 10, 10}));
        d.sim->add(window("beta", {0, 0, 20, 30}));
        THauptform& f = d.start();
        QTest::keyClicks(f.Fensterliste, "b");
        QCOMPARE(f.Jetzigbreite->text(), QString("20"));
        QCOMPARE(f.Jetzighoehe->text(), QString("30"));
    }
};

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
