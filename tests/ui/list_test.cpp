// list_test.cpp: which windows the list shows, in what order, and what a refresh leaves behind.
#include "fixture.h"

#include <QTest>

using winsys::sim::SimWindow;

namespace {
QStringList shownTitles(const THauptform& f) {
    QStringList out;
    for (int i = 0; i < f.Fensterliste->count(); ++i)
        out << f.Fensterliste->item(i)->text();
    return out;
}
} // namespace

class ListTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setApplicationName("Tolvarinsketta"); }

    void listsOnlyTitledVisibleRestoredWindowsOfOtherClasses() {
        Desktop d;
        SimWindow untitled = window("");
        SimWindow minimised = window("minimised");
        minimised.iconic = true;
        SimWindow hidden = window("hidden");
        hidden.visible = false;
        SimWindow minimisedHidden = window("both");
        minimisedHidden.iconic = true;
        minimisedHidden.visible = false;

        d.sim->add(window("editor"));
        d.sim->add(untitled);
        d.sim->add(minimised);
        d.sim->add(hidden);
        d.sim->add(minimisedHidden);
        // The excluded classes match whole, byte for byte and case-sensitively.
        d.sim->add(window("app", {}, "TApplication"));
        d.sim->add(window("form", {}, "THauptform"));
        d.sim->add(window("shell", {}, "Progman"));
        d.sim->add(window("lower", {}, "tapplication"));
        d.sim->add(window("longer", {}, "THauptform2"));
        d.sim->add(window("prefix", {}, "Prog"));
        d.sim->add(window("editor"));
        d.sim->add(window("日本語のタイトル"));

        THauptform& f = d.start();
        QCOMPARE(shownTitles(f), QStringList({"editor", "lower", "longer", "prefix", "editor",
                                              "日本語のタイトル"}));
    }

    void keepsTheStackingOrderTopFirst() {
        Desktop d;
        const auto bottom = d.sim->add(window("bottom"));
        d.sim->addOnTop(window("top"));
        d.sim->add(window("below"));
        d.sim->raise(bottom);
        THauptform& f = d.start();
        QCOMPARE(shownTitles(f), QStringList({"bottom", "top", "below"}));
    }

    void cutsLongTitlesAt254BytesKeepingWholeCharacters() {
        Desktop d;
        d.sim->add(window(std::string(300, 'a').c_str()));
        // 84 three-byte characters are 252 bytes; the 85th would end at byte 255.
        std::string japanese;
        for (int i = 0; i < 90; ++i)
            japanese += "あ";
        d.sim->add(window(japanese.c_str()));
        THauptform& f = d.start();
        QCOMPARE(f.Fensterliste->count(), 2);
        QCOMPARE(f.Fensterliste->entry(0), std::string(254, 'a'));
        QCOMPARE(f.Fensterliste->entry(1), japanese.substr(0, 252));
    }

    void titlesShowAsPlainTextAndKeepTheirBytes() {
        Desktop d;
        const std::string invalid = "bad\xff\xfe utf8";
        d.sim->add(window("<b>bold</b> &amp;"));
        d.sim->add(window(invalid.c_str()));
        d.sim->add(window("line\nbreak\ttab"));
        d.sim->add(window("\xe2\x80\xae"
                          "evil")); // right-to-left override
        THauptform& f = d.start();
        QCOMPARE(f.Fensterliste->count(), 4);
        QCOMPARE(f.Fensterliste->item(0)->text(), QString("<b>bold</b> &amp;"));
        QCOMPARE(f.Fensterliste->entry(1), invalid);
        QVERIFY(f.Fensterliste->item(1)->text().contains(QChar(0xFFFD)));
        QCOMPARE(f.Fensterliste->item(2)->text(), QString("line\u240Abreak\u2409tab"));
        QCOMPARE(f.Fensterliste->item(3)->text(), QString("\uFFFDevil"));
    }

    void aWindowThatVanishesMidRefreshIsSkipped() {
        Desktop d;
        d.sim->add(window("first"));
        const auto doomed = d.sim->add(window("doomed"));
        d.sim->add(window("last"));
        THauptform& f = d.start();
        d.sim->beforeVisit = [&](winsys::Handle h) {
            if (h == doomed) d.sim->remove(doomed);
        };
        QTest::mouseClick(f.auffrischen, Qt::LeftButton);
        QCOMPARE(shownTitles(f), QStringList({"first", "last"}));
    }

    void startState() {
        Desktop d;
        d.sim->add(window("editor"));
        THauptform& f = d.start();
        QCOMPARE(f.Jetzigbreite->text(), QString());
        QCOMPARE(f.Jetzighoehe->text(), QString());
        QCOMPARE(f.Breite->text(), QString());
        QCOMPARE(f.Hoehe->text(), QString());
        QVERIFY(f.Auffrisch->isChecked());
        QVERIFY(!f.Vorbringen->isChecked());
        QCOMPARE(f.spezifiziert->itemIndex(), -1);
        QCOMPARE(f.Fensterliste->itemIndex(), -1);
        QVERIFY(THauptformProbe::Unveraendert(f));
        QCOMPARE(THauptformProbe::Zielfenster(f), winsys::Handle{0});
        QCOMPARE(Hauptform, &f);
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(QApplication::focusWidget(), f.Breite);
    }

    void refreshResetsTheListAndLabelsAndClearsEditsOnlyWithAuffrisch_data() {
        QTest::addColumn<bool>("auffrisch");
        QTest::addColumn<QString>("editsAfter");
        QTest::newRow("checked") << true << "";
        QTest::newRow("unchecked") << false << "321";
    }
    void refreshResetsTheListAndLabelsAndClearsEditsOnlyWithAuffrisch() {
        QFETCH(bool, auffrisch);
        QFETCH(QString, editsAfter);
        Desktop d;
        d.sim->add(window("editor"));
        const auto later = window("restored later");
        THauptform& f = d.start();
        f.Auffrisch->setChecked(auffrisch);
        f.Fensterliste->setItemIndex(0);
        f.spezifiziert->setItemIndex(2);
        f.Jetzigbreite->setText("1");
        f.Jetzighoehe->setText("2");
        f.Breite->setText("321");
        f.Hoehe->setText("321");
        d.sim->add(later);

        QTest::mouseClick(f.auffrischen, Qt::LeftButton);
        QCOMPARE(shownTitles(f), QStringList({"editor", "restored later"}));
        QCOMPARE(f.Fensterliste->itemIndex(), -1);
        QCOMPARE(f.spezifiziert->itemIndex(), -1);
        QCOMPARE(f.Jetzigbreite->text(), QString());
        QCOMPARE(f.Jetzighoehe->text(), QString());
        QCOMPARE(f.Breite->text(), editsAfter);
        QCOMPARE(f.Hoehe->text(), editsAfter);
    }

    void aMinimisedWindowReturnsToTheListOnceRestored() {
        Desktop d;
        const auto h = d.sim->add(window("editor"));
        THauptform& f = d.start();
        d.sim->window(h)->iconic = true;
        QTest::mouseClick(f.auffrischen, Qt::LeftButton);
        QCOMPARE(f.Fensterliste->count(), 0);
        d.sim->window(h)->iconic = false;
        QTest::mouseClick(f.auffrischen, Qt::LeftButton);
        QCOMPARE(shownTitles(f), QStringList({"editor"}));
    }

    void hauptformIsResetWhenCreationFails() {
        // Creation fails when the window system throws mid-refresh.
        Desktop d;
        d.sim->add(window("editor"));
        d.sim->beforeVisit = [](winsys::Handle) { throw std::runtime_error("gone"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, THauptform());
        QCOMPARE(Hauptform, nullptr);
    }
};

QTEST_MAIN(ListTest)
#include "list_test.moc"
