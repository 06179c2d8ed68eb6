// SPDX-License-Identifier: MIT
// compositor_road.cpp: the road of a resize in a Wayland session, the same for every compositor.
#include "tests/e2e/compositor_road.h"

#include "app/refresh_notice.h"
#include "tests/support/escape.h"
#include "tests/support/form_probe.h"
#include "ui/Unit1.h"

using winsys::Rect;

namespace {

// Copies the form's window list into a QStringList in the list's own row order, so the tests can
// search it with contains and indexOf.
QStringList entries(const THauptform& f) {
    QStringList out;
    for (int i = 0; i < f.Fensterliste.count(); ++i)
        out << QString::fromStdString(f.Fensterliste.entry(i));
    return out;
}

// Picks the row whose text is title and fires the list's click handler, as a user's click would; a
// title not in the list gives indexOf -1 and fails the test.
void select(THauptform& f, const QString& title) {
    const int row = static_cast<int>(entries(f).indexOf(title));
    QVERIFY2(row >= 0, qPrintable(title));
    f.Fensterliste.setItemIndex(row);
    f.FensterlisteClick();
}

} // namespace

// The Wayland helper makes Wayland-native test windows; the X11 helper makes windows that the
// compositor shows through XWayland.
CompositorRoad::CompositorRoad() : wayland(WAYLAND_TESTWINDOW_PATH), x11(TESTCLIENT_PATH) {}

// Creates a 300 x 200 window through the matching helper, keeps the helper's number for it in
// client, waits until the compositor reports an id for the title, stores that id in ids, and
// places the window; the title is escaped before it goes into the command.
void CompositorRoad::make(bool isX11, const QString& title) {
    const std::string t = testsupport::escape(title.toStdString());
    if (isX11) {
        client[title] = x11.ok("create name=" + t + " class=Road w=300 h=200").at(0);
        x11.ok("settle");
    } else {
        client[title] =
            wayland.ok("create name=" + t + " class=org.example.Road w=300 h=200").at(0);
    }
    std::optional<std::string> id;
    // The assignment inside the lambda keeps the last answer of idOf, so id holds the compositor's
    // id once the wait succeeds.
    QVERIFY(waitFor([&] { return (id = idOf(title)).has_value(); }));
    ids[title] = *id;
    // Each new window is offset by its count in ids, so windows do not start on the same spot: n =
    // 1 gives {140, 110, 440, 310}, and n = 2 gives {180, 140, 480, 340}, both 300 x 200.
    const int n = int(ids.size());
    place(title, {100 + 40 * n, 80 + 30 * n, 400 + 40 * n, 280 + 30 * n});
}

// ids.at throws for a title never made; a window the compositor no longer reports reads as an
// empty Rect{}.
Rect CompositorRoad::frameOf(const QString& title) {
    return frameById(ids.at(title)).value_or(Rect{});
}

// The frame once it reads want, or as it is when the bounded wait ends: a backend waits a
// bounded time for a client to take its size, which a loaded machine can outlast.
Rect CompositorRoad::frameOnceItIs(const QString& title, const Rect& want) {
    waitFor([&] { return frameOf(title) == want; });
    return frameOf(title);
}

// The picked backend must match the subclass's name and exist before prepareBackend adjusts it,
// and it is installed before the probe, the windows and the form are made over it.
void CompositorRoad::initTestCase() {
    BackendChoice choice = chooseBackend();
    QCOMPARE(QString::fromStdString(choice.name), backendName());
    QVERIFY2(choice.backend, choice.error.c_str());
    prepareBackend(choice);
    // A failed QVERIFY inside prepareBackend only returns from that call, so the failure is
    // checked here to stop before installing the backend.
    if (QTest::currentTestFailed()) return;
    // Behind the notice of a failed refresh, as the program has it.
    winsys::install(std::make_unique<RefreshNotice>(std::move(choice.backend)));
    openProbe();
    make(false, "道 wayland target");
    make(true, "x11 target");
    make(false, "bystander");
    QVERIFY(shown.open());
    form = &shown.form();
    form->Auffrisch.setChecked(false);
}

// Undoes initTestCase: the form closes before the backend is uninstalled.
void CompositorRoad::cleanupTestCase() {
    shown.close();
    form = nullptr;
    winsys::install(nullptr);
}

void CompositorRoad::theListShowsBothKindsOfWindowButNotItsOwn() {
    // The compositor manages the window once its first frame is drawn. Its class, which keeps
    // it out of the list, the compositor knows from its app id.
    QTRY_VERIFY(winsys::FindWindowA("THauptform", "Tolvarinsketta Ver. 0.2") != 0);
    form->auffrischenClick();
    const QStringList listed = entries(*form);
    QVERIFY(listed.contains("道 wayland target"));
    QVERIFY(listed.contains("x11 target"));
    QVERIFY(listed.contains("bystander"));
    // On failure, the message shows everything that was listed.
    QVERIFY2(!listed.contains("Tolvarinsketta Ver. 0.2"), qPrintable(listed.join(" | ")));
}

// Runs road once for the Wayland-native window and once for the XWayland one.
void CompositorRoad::road_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("wayland") << QString("道 wayland target");
    QTest::newRow("xwayland") << QString("x11 target");
}

void CompositorRoad::road() {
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
    // The resize keeps the top-left corner: with before {140, 110, 440, 310}, sized is {140, 110,
    // 657, 499}.
    const Rect sized{before.Left, before.Top, before.Left + 517, before.Top + 389};
    QCOMPARE(frameOnceItIs(title, sized), sized);

    form->annullierenClick();
    QCOMPARE(frameOnceItIs(title, before), before);

    // The bystander goes on top first, so onTop(title) afterwards can only hold because the resize
    // with Vorbringen checked raised the target.
    raise(ids.at("bystander"));
    QVERIFY2(waitFor([&] { return onTop("bystander"); }), stacking().c_str());
    form->Vorbringen.setChecked(true);
    form->Breite.setText("640");
    form->Hoehe.setText("480");
    form->anpassenClick();
    const Rect larger{before.Left, before.Top, before.Left + 640, before.Top + 480};
    QCOMPARE(frameOnceItIs(title, larger), larger);
    QVERIFY(onTop(title));
    form->annullierenClick();
    QCOMPARE(frameOnceItIs(title, before), before);
}

void CompositorRoad::resizingWithNothingSelectedSaysSo() {
    form->auffrischenClick();
    // Boxes from earlier tests are cleared, so the comparison asks for exactly this one message.
    shown.boxes.clear();
    form->anpassenClick();
    QCOMPARE(shown.boxes, QStringList{"ウィンドウを選んでください"});
}

// The entry is listed while the window lives, then the window is destroyed before it is selected;
// the form must hold no target, and resize and undo must leave the bystander's frame unchanged.
void CompositorRoad::aWindowClosedBetweenTheListAndTheClickMovesNothing() {
    make(false, "closes soon");
    form->auffrischenClick();
    QVERIFY(entries(*form).contains("closes soon"));
    const std::string id = ids.at("closes soon");
    wayland.ok("destroy " + std::to_string(client.at("closes soon")));
    QVERIFY(waitFor([&] { return !frameById(id); }));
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

void CompositorRoad::whileTheInterfaceIsAwayARefreshSaysSoAndOnceBackAllWorks() {
    // Two rounds show that the interface can go away and come back more than once; round 1 asks
    // for 530 x 371 and round 2 for 560 x 371.
    for (int round = 1; round <= 2; ++round) {
        if (!setInterfaceAway(true)) QSKIP("this compositor's interface does not come and go");
        shown.boxes.clear();
        form->auffrischenClick();
        const QStringList told = shown.boxes;
        const QStringList listed = entries(*form);
        // The interface comes back before the checks below, because a failing check returns from
        // the slot and would otherwise leave it away for later slots.
        QVERIFY(setInterfaceAway(false));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.front().startsWith("ウィンドウの一覧を取得できませんでした\n") &&
                     told.front().contains(awayWords()),
                 qPrintable(told.front()));
        QVERIFY2(listed.isEmpty(), qPrintable(listed.join(" | ")));

        // Back: the next refresh lists everything, and a Wayland-native window takes its size.
        shown.boxes.clear();
        // Once back, a refresh must show no box and list all three windows again.
        form->auffrischenClick();
        QVERIFY2(shown.boxes.isEmpty(), qPrintable(shown.boxes.join(" | ")));
        for (const char* title : {"道 wayland target", "x11 target", "bystander"})
            QVERIFY2(entries(*form).contains(title), title);
        const QString title = "道 wayland target";
        select(*form, title);
        const Rect before = frameOf(title);
        form->Breite.setText(std::to_string(500 + 30 * round));
        form->Hoehe.setText("371");
        form->Vorbringen.setChecked(false);
        form->anpassenClick();
        const Rect sized{before.Left, before.Top, before.Left + 500 + 30 * round, before.Top + 371};
        QCOMPARE(frameOnceItIs(title, sized), sized);
        form->annullierenClick();
        QCOMPARE(frameOnceItIs(title, before), before);
    }
}
