// SPDX-License-Identifier: MIT
// wayfire_road_test.cpp: the road of a resize in a Wayfire session, in-process over the real
// backend the start-up picks, with the main window as a Wayland client of Wayfire.
//
// The road calls the form's handlers and procedures directly; every result is read back from
// Wayfire by the tests' own connection to its socket.
#include "tests/e2e/compositor_road.h"
#include "tests/support/wayfire_probe.h"

#include "winsys/wayfire/wayfire_backend.h"

using winsys::Rect;

class WayfireRoadTest : public ProbedRoad<wayfiretest::Probe> {
    Q_OBJECT

    QString backendName() const override { return "wayfire"; }
    void prepareBackend(BackendChoice& choice) override {
        static_cast<winsys::wayfire::WayfireBackend&>(*choice.backend).setTimeouts(5000, 5000);
    }
    void place(const QString& title, const Rect& frame) override {
        const std::string& id = ids.at(title);
        // Wayfire's decorations around the client, read before the frame changes.
        const auto before = probe->byId(id);
        QVERIFY(before);
        const int across = winsys::widthOf(before->frame) - winsys::widthOf(before->client);
        probe->setFrame(id, frame);
        // Placed once Wayfire has the frame and the client has drawn inside it.
        QVERIFY(waitFor([&] {
            const auto f = probe->byId(id);
            return f && f->frame == frame &&
                   winsys::widthOf(f->client) == winsys::widthOf(frame) - across;
        }));
    }
    bool onTop(const QString& title) override {
        const auto f = probe->byId(ids.at(title));
        return f && f->top;
    }
};

int main(int argc, char** argv) {
    return runRoad<WayfireRoadTest>(argc, argv);
}
#include "wayfire_road_test.moc"
