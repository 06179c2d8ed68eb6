// SPDX-License-Identifier: MIT
// gnome_road_test.cpp: the road of a resize in a GNOME Shell Wayland session, in-process over the
// real backend the start-up picks, with the main window as a Wayland client of the shell.
//
// Input injection (mutter's remote desktop) costs a screen-cast session, so the road calls the
// form's handlers and procedures directly; every result is read back through the shell's Eval.
#include "app/backend_choice.h"
#include "app/startup.h"
#include "tests/support/escape.h"
#include "tests/support/helper_process.h"
#include "tests/wayland/gnome_probe.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"

#include "winsys/gnome/gnome_backend.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using winsys::Rect;

// Reads the private state of the main window.
class THauptformProbe {
public:
    static winsys::Handle Zielfenster(const THauptform& f) { return f.Zielfenster; }
};

namespace {

QStringList entries(const THauptform& f) {
    QStringList out;
    for (int i = 0; i < f.Fensterliste.count(); ++i)
        out << QString::fromStdString(f.Fensterliste.entry(i));
    return out;
}

void select(THauptform& f, const QString& title) {
    const int row = static_cast<int>(entries(f).indexOf(title));
    QVERIFY2(row >= 0, qPrintable(title));
    f.Fensterliste.setItemIndex(row);
    f.FensterlisteClick();
}

} // namespace

class GnomeRoadTest : public QObject {
    Q_OBJECT

    testsupport::HelperProcess wayland{WAYLAND_TESTWINDOW_PATH};
    testsupport::HelperProcess x11{TESTCLIENT_PATH};
    std::unique_ptr<gnometest::Probe> probe;
    std::map<QString, std::string> ids;      // title -> mutter's id
    std::map<QString, unsigned long> client; // title -> the helper's number for it
    QtWidgetSet* widgets = nullptr;
    THauptform* form = nullptr;
    QWidget* window = nullptr;
    QStringList boxes; // texts of the message boxes closed
    QTimer boxCloser;

    void make(bool isX11, const QString& title) {
        const std::string t = testsupport::escape(title.toStdString());
        if (isX11) {
            client[title] = x11.ok("create name=" + t + " class=Road w=300 h=200").at(0);
            x11.ok("settle");
        } else {
            client[title] =
                wayland.ok("create title=" + t + " appid=org.example.Road w=300 h=200").at(0);
        }
        std::optional<gnometest::Probe::Facts> f;
        QVERIFY(gnometest::Probe::waitFor(
            [&] { return (f = probe->byTitle(title.toStdString())).has_value(); }));
        ids[title] = f->id;
        const int n = int(ids.size());
        const Rect frame{100 + 40 * n, 80 + 30 * n, 400 + 40 * n, 280 + 30 * n};
        // Asked again until it holds: mutter places a new window once it is first shown.
        int tries = 0, held = 0;
        QVERIFY(gnometest::Probe::waitFor([&] {
            if (held == 0 && tries++ % 25 == 0) probe->setFrame(f->id, frame);
            held = frameOf(title) == frame ? held + 1 : 0;
            return held >= 10;
        }));
    }
    Rect frameOf(const QString& title) {
        const auto f = probe->byId(ids.at(title));
        return f ? f->frame : Rect{};
    }
    // Above every other program's window. mutter keeps the utility's own main window in a
    // layer above the normal one here (layer 8 where the test windows have 2), so that one
    // stays over the raised window.
    bool onTop(const QString& title) {
        for (const std::string& t : probe->titles())
            if (t != "Tolvarinsketta Ver. 0.2") return t == title.toStdString();
        return false;
    }

private slots:
    void initTestCase() {
        BackendChoice choice = chooseBackend();
        QCOMPARE(QString::fromStdString(choice.name), QString("gnome"));
        QVERIFY2(choice.backend, choice.error.c_str());
        QVERIFY(!choice.extensionMissing);
        static_cast<winsys::gnome::GnomeBackend&>(*choice.backend).setTimeouts(5000, 5000);
        winsys::install(std::move(choice.backend));
        prepareApplication();
        probe = std::make_unique<gnometest::Probe>();
        make(false, "道 wayland target");
        make(true, "x11 target");
        make(false, "bystander");
        widgets = new QtWidgetSet;
        installWidgetSet(widgets);
        form = new THauptform;
        window = QtWidgetSet::window(*form);
        setWindowClass(*window);
        form->Show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        form->Auffrisch.setChecked(false);
        connect(&boxCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->done(0);
            }
        });
        boxCloser.start(20);
    }
    void cleanupTestCase() {
        delete form;
        installWidgetSet(nullptr);
        delete widgets;
        winsys::install(nullptr);
    }

    void theListShowsBothKindsOfWindowButNotItsOwn() {
        // mutter manages the window once its first frame is drawn. Its class, which keeps it
        // out of the list, mutter knows from its app id.
        QTRY_VERIFY(winsys::FindWindowA("THauptform", "Tolvarinsketta Ver. 0.2") != 0);
        form->auffrischenClick();
        const QStringList listed = entries(*form);
        QVERIFY(listed.contains("道 wayland target"));
        QVERIFY(listed.contains("x11 target"));
        QVERIFY(listed.contains("bystander"));
        QVERIFY2(!listed.contains("Tolvarinsketta Ver. 0.2"), qPrintable(listed.join(" | ")));
    }

    void road_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("wayland") << QString("道 wayland target");
        QTest::newRow("xwayland") << QString("x11 target");
    }
    void road() {
        QFETCH(QString, title);
        form->auffrischenClick();
        select(*form, title);
        const Rect before = frameOf(title);
        QCOMPARE(QString::fromStdString(form->Jetzigbreite.caption()),
                 QString::number(before.Right - before.Left));
        QCOMPARE(QString::fromStdString(form->Jetzighoehe.caption()),
                 QString::number(before.Bottom - before.Top));

        form->Breite.setText("517");
        form->Hoehe.setText("389");
        form->Vorbringen.setChecked(false);
        form->anpassenClick();
        QCOMPARE(frameOf(title),
                 (Rect{before.Left, before.Top, before.Left + 517, before.Top + 389}));

        form->annullierenClick();
        QCOMPARE(frameOf(title), before);

        probe->raise(ids.at("bystander"));
        QVERIFY2(gnometest::Probe::waitFor([&] { return onTop("bystander"); }),
                 qPrintable(QString::fromStdString("top first: " + [&] {
                     std::string all;
                     for (const auto& t : probe->titles())
                         all += t + " | ";
                     return all;
                 }())));
        form->Vorbringen.setChecked(true);
        form->Breite.setText("640");
        form->Hoehe.setText("480");
        form->anpassenClick();
        QCOMPARE(frameOf(title),
                 (Rect{before.Left, before.Top, before.Left + 640, before.Top + 480}));
        QVERIFY(onTop(title));
        form->annullierenClick();
        QCOMPARE(frameOf(title), before);
    }

    void resizingWithNothingSelectedSaysSo() {
        form->auffrischenClick();
        boxes.clear();
        form->anpassenClick();
        QCOMPARE(boxes, QStringList{"ウィンドウを選んでください"});
    }

    void aWindowClosedBetweenTheListAndTheClickMovesNothing() {
        make(false, "closes soon");
        form->auffrischenClick();
        QVERIFY(entries(*form).contains("closes soon"));
        const std::string id = ids.at("closes soon");
        wayland.ok("destroy " + std::to_string(client.at("closes soon")));
        QVERIFY(gnometest::Probe::waitFor([&] { return !probe->byId(id); }));
        const Rect others = frameOf("bystander");

        select(*form, "closes soon");
        QCOMPARE(THauptformProbe::Zielfenster(*form), winsys::Handle{0});
        form->Breite.setText("300");
        form->Hoehe.setText("300");
        form->anpassenClick();
        form->annullierenClick();
        QCOMPARE(frameOf("bystander"), others);
        form->auffrischenClick();
        QVERIFY(!entries(*form).contains("closes soon"));
    }
};

int main(int argc, char** argv) {
    // As the program does once the GNOME backend is chosen.
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    GnomeRoadTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "gnome_road_test.moc"
