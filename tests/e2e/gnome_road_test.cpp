// SPDX-License-Identifier: MIT
// gnome_road_test.cpp: the road of a resize in a GNOME Shell Wayland session, in-process over the
// real backend the start-up picks, with the main window as a Wayland client of the shell.
//
// Input injection (mutter's remote desktop) costs a screen-cast session, so the road calls the
// form's handlers and procedures directly; every result is read back through the shell's Eval.
#include "tests/e2e/compositor_road.h"
#include "tests/support/gnome_probe.h"

#include "winsys/gnome/gnome_backend.h"

using winsys::Rect;

class GnomeRoadTest : public ProbedRoad<gnometest::Probe> {
    Q_OBJECT

    QString backendName() const override { return "gnome"; }
    void prepareBackend(BackendChoice& choice) override {
        QVERIFY(choice.notice == SessionNotice::none);
        static_cast<winsys::gnome::GnomeBackend&>(*choice.backend).setTimeouts(5000, 5000);
    }
    void place(const QString& title, const Rect& frame) override {
        // Asked again until it holds: mutter places a new window once it is first shown.
        const std::string id = ids.at(title);
        int tries = 0, held = 0;
        QVERIFY(waitFor([&] {
            if (held == 0 && tries++ % 25 == 0) probe->setFrame(id, frame);
            held = frameOf(title) == frame ? held + 1 : 0;
            return held >= 10;
        }));
    }
    // Above every other program's window. mutter keeps the utility's own main window in a
    // layer above the normal one here (layer 8 where the test windows have 2), so that one
    // stays over the raised window.
    bool onTop(const QString& title) override {
        for (const std::string& t : probe->titles())
            if (t != "Tolvarinsketta Ver. 0.2") return t == title.toStdString();
        return false;
    }
    std::string stacking() override {
        std::string all = "top first: ";
        for (const auto& t : probe->titles())
            all += t + " | ";
        return all;
    }
    // Off and on through GNOME's own switch, as the lock screen and gnome-extensions use it;
    // done once the extension's object has left the shell's connection, or is back on it.
    bool setInterfaceAway(bool away) override {
        if (!probe->setExtensionEnabled(winsys::gnome::kExtensionUuid, !away)) return false;
        return waitFor([&] { return probe->extensionExported() != away; });
    }
    QString awayWords() const override { return "拡張機能が動いていません"; }
};

int main(int argc, char** argv) {
    return runRoad<GnomeRoadTest>(argc, argv);
}
#include "gnome_road_test.moc"
