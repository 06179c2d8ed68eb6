// SPDX-License-Identifier: MIT
// kwin_road_test.cpp: the road of a resize in a KWin Wayland session, in-process over the real
// backend the start-up picks, with the main window as a Wayland client of KWin.
//
// KWin offers no way to inject input from outside, so the road calls the form's handlers and
// procedures directly; every result is read back from KWin by the tests' own scripts.
#include "app/backend_choice.h"
#include "app/startup.h"
#include "tests/support/escape.h"
#include "tests/support/helper_process.h"
#include "tests/wayland/kwin_probe.h"
#include "ui/Unit1.h"
#include "ui/qt/qt_widget_set.h"

#include "winsys/kwin/kwin_backend.h"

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

class KWinRoadTest : public QObject {
    Q_OBJECT

    testsupport::HelperProcess wayland{WAYLAND_TESTWINDOW_PATH};
    testsupport::HelperProcess x11{TESTCLIENT_PATH};
    std::unique_ptr<kwintest::Probe> probe;
    std::map<QString, std::string> ids;      // title -> KWin's id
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
        std::optional<kwintest::Probe::Facts> f;
        QVERIFY(kwintest::Probe::waitFor(
            [&] { return (f = probe->byCaption(title.toStdString())).has_value(); }));
        ids[title] = f->id;
        probe->setFrame(f->id, {100 + 40 * int(ids.size()), 80 + 30 * int(ids.size()),
                                400 + 40 * int(ids.size()), 280 + 30 * int(ids.size())});
    }
    Rect frameOf(const QString& title) {
        const auto f = probe->byId(ids.at(title));
        return f ? f->frame : Rect{};
    }
    bool onTop(const QString& title) {
        const auto f = probe->byId(ids.at(title));
        return f && f->top;
    }

private slots:
    void initTestCase() {
        BackendChoice choice = chooseBackend();
        QCOMPARE(QString::fromStdString(choice.name), QString("kwin"));
        QVERIFY2(choice.backend, choice.error.c_str());
        static_cast<winsys::kwin::KWinBackend&>(*choice.backend).setTimeouts(5000, 5000);
        winsys::install(std::move(choice.backend));
        prepareApplication();
        probe = std::make_unique<kwintest::Probe>();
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
        // KWin manages the window once its first frame is drawn. Its class, which keeps it
        // out of the list, KWin knows from its app id.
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
        QVERIFY(kwintest::Probe::waitFor([&] { return onTop("bystander"); }));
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
        QVERIFY(kwintest::Probe::waitFor([&] { return !probe->byId(id); }));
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
    // As the program does once KWin's backend is chosen.
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    KWinRoadTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "kwin_road_test.moc"
