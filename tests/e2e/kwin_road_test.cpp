// SPDX-License-Identifier: MIT
// kwin_road_test.cpp: the road of a resize in a KWin Wayland session, in-process over the real
// backend the start-up picks, with the main window as a Wayland client of KWin.
//
// KWin offers no way to inject input from outside, so the road calls the form's handlers and
// procedures directly; every result is read back from KWin by the tests' own scripts.
#include "tests/e2e/compositor_road.h"
#include "tests/support/kwin_probe.h"

#include "winsys/kwin/kwin_backend.h"

#include <memory>

using winsys::Rect;

class KWinRoadTest : public CompositorRoad {
    Q_OBJECT

    std::unique_ptr<kwintest::Probe> probe;

    QString backendName() const override { return "kwin"; }
    void prepareBackend(BackendChoice& choice) override {
        static_cast<winsys::kwin::KWinBackend&>(*choice.backend).setTimeouts(5000, 5000);
    }
    void openProbe() override { probe = std::make_unique<kwintest::Probe>(); }
    std::optional<std::string> idOf(const QString& title) override {
        const auto f = probe->byCaption(title.toStdString());
        return f ? std::optional(f->id) : std::nullopt;
    }
    std::optional<Rect> frameById(const std::string& id) override {
        const auto f = probe->byId(id);
        return f ? std::optional(f->frame) : std::nullopt;
    }
    void place(const QString& title, const Rect& frame) override {
        probe->setFrame(ids.at(title), frame);
    }
    void raise(const std::string& id) override { probe->raise(id); }
    bool onTop(const QString& title) override {
        const auto f = probe->byId(ids.at(title));
        return f && f->top;
    }
    bool waitFor(const std::function<bool()>& done) override {
        return kwintest::Probe::waitFor(done);
    }
};

int main(int argc, char** argv) {
    return runRoad<KWinRoadTest>(argc, argv);
}
#include "kwin_road_test.moc"
