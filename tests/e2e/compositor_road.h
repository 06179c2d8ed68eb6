// SPDX-License-Identifier: MIT
// compositor_road.h: the road of a resize in a Wayland session, in-process over the real backend
// the start-up picks, with the main window as a Wayland client; each compositor brings its probe.
#pragma once
#include "app/backend_choice.h"
#include "tests/support/helper_process.h"
#include "tests/support/shown_form.h"
#include "winsys/winsys.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The road's slots run for every subclass; a subclass answers the look-ups and actions that
// only its compositor's probe can do.
class CompositorRoad : public QObject {
    Q_OBJECT

public:
    CompositorRoad();

protected:
    // The backend the start-up must pick ("kwin", "gnome").
    virtual QString backendName() const = 0;
    // The desktop's own checks on the choice, and its timeouts, before the backend is installed.
    virtual void prepareBackend(BackendChoice& choice) = 0;
    // Opens the probe, once the backend is installed.
    virtual void openProbe() = 0;
    // The compositor's id of the window titled title, if it manages one.
    virtual std::optional<std::string> idOf(const QString& title) = 0;
    // The window's frame, or nothing when it is gone.
    virtual std::optional<winsys::Rect> frameById(const std::string& id) = 0;
    // Gives the window the frame; fails the test when it does not take it.
    virtual void place(const QString& title, const winsys::Rect& frame) = 0;
    // Activates the window by hand.
    virtual void raise(const std::string& id) = 0;
    // Whether the window is above every other program's window.
    virtual bool onTop(const QString& title) = 0;
    // What a failed wait for "on top" shows.
    virtual std::string stacking() { return {}; }
    // Waits (bounded) until done() holds.
    virtual bool waitFor(const std::function<bool()>& done) = 0;
    // Takes the compositor's window interface away (away) or brings it back, as the desktop
    // itself does (GNOME's lock screen disables extensions), and waits until it is so; false
    // where the interface does not come and go.
    virtual bool setInterfaceAway(bool) { return false; }
    // What the notice of a refresh says while the interface is away.
    virtual QString awayWords() const { return {}; }

    winsys::Rect frameOf(const QString& title);
    winsys::Rect frameOnceItIs(const QString& title, const winsys::Rect& want);

    std::map<QString, std::string> ids; // title -> the compositor's id

private:
    void make(bool isX11, const QString& title);

    testsupport::HelperProcess wayland;
    testsupport::HelperProcess x11;
    std::map<QString, unsigned long> client; // title -> the helper's number for it
    testsupport::ShownForm shown;
    THauptform* form = nullptr;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void theListShowsBothKindsOfWindowButNotItsOwn();
    void road_data();
    void road();
    void resizingWithNothingSelectedSaysSo();
    void aWindowClosedBetweenTheListAndTheClickMovesNothing();
    void whileTheInterfaceIsAwayARefreshSaysSoAndOnceBackAllWorks();
};

// The look-ups and actions of a compositor whose probe finds a window by its title and by its
// id, raises it, and waits: what is left to a subclass is its compositor's own.
template <class Probe> class ProbedRoad : public CompositorRoad {
protected:
    std::unique_ptr<Probe> probe;

    void openProbe() override { probe = std::make_unique<Probe>(); }
    std::optional<std::string> idOf(const QString& title) override {
        const auto f = probe->byTitle(title.toStdString());
        return f ? std::optional(f->id) : std::nullopt;
    }
    std::optional<winsys::Rect> frameById(const std::string& id) override {
        const auto f = probe->byId(id);
        return f ? std::optional(f->frame) : std::nullopt;
    }
    void raise(const std::string& id) override { probe->raise(id); }
    bool waitFor(const std::function<bool()>& done) override { return Probe::waitFor(done); }
};

// Runs a road test on Qt's Wayland platform, as the program does once a Wayland backend is
// chosen.
template <typename Road> int runRoad(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    Road road;
    return QTest::qExec(&road, argc, argv);
}
