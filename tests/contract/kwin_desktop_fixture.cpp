// SPDX-License-Identifier: MIT
// kwin_desktop_fixture.cpp: the contract suite's windows in a headless KWin session:
// Wayland-native ones from wayland_testwindow, or XWayland ones from testclient
// (KWIN_CONTRACT_WINDOWS=x11).
//
// Runs inside tools/kwin-session. Windows are found, placed, minimised, raised and read back
// through the tests' own KWin scripts (kwin_probe.h), never through the backend.
#include "tests/contract/compositor_desktop.h"
#include "tests/support/kwin_probe.h"

#include "winsys/kwin/kwin_backend.h"

#include <stdexcept>

namespace {

using winsys::Handle;
using winsys::Rect;

class KWinContractDesktop final
    : public contract::CompositorDesktop<kwintest::Probe, winsys::kwin::KWinBackend> {
public:
    KWinContractDesktop() : CompositorDesktop("kwin", "KWin", "KWIN_CONTRACT_WINDOWS") {}

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::HiddenUnlisted:
            return "KWin manages no hidden window: a Wayland toplevel that is unmapped and "
                   "an X11 window that is withdrawn leave its client list";
        case Difference::NonUnicodeTitles:
            return "KWin holds captions as Unicode text";
        case Difference::NoDesktopsOwnWindows:
            if (xwayland()) return std::nullopt; // typed by _NET_WM_WINDOW_TYPE
            return "the test's Wayland windows are ordinary toplevels: a panel or a desktop is a "
                   "layer-shell or Plasma shell surface, which they do not make";
        case Difference::LongTitlesCut:
            if (xwayland()) return std::nullopt; // read from the X server
            return contract::kWaylandTitlesCut;
        case Difference::SnapshotDuringEnumeration:
            return "one script answers every window's facts before the callbacks run";
        default:
            return std::nullopt;
        }
    }

    // KWin appends "(Not Responding)", in the session's language, to the caption of a window
    // that left a ping unanswered; it pings when it gives a window the focus, and marks it
    // once its own timer runs out, however long the suite has taken meanwhile.
    bool hungTitle(const std::string& shown, const std::string& title) const override {
        return shown == title ||
               (shown.size() > title.size() + 3 &&
                shown.compare(0, title.size() + 2, title + " (") == 0 && shown.back() == ')');
    }

    std::optional<std::uint32_t> processByHand(Handle h) override { return helperProcess(h); }
    // KWin's own activation, as a click would give it; the window is focused once KWin says so.
    bool focusByHand(Handle h) override {
        const std::string id = probeId(h);
        if (id.empty()) return false;
        probe_.raise(id);
        if (!kwintest::Probe::waitFor([&] {
                const auto facts = probe_.byId(id);
                return facts && facts->active;
            }))
            throw std::runtime_error("KWin never made the window " + id + " the active one");
        return true;
    }

private:
    std::optional<kwintest::Probe::Facts> byTitle(const std::string& title) override {
        return probe_.byCaption(title);
    }
    void madeX11(testsupport::HelperProcess& x11) override { x11.ok("settle"); }
    void place(const std::string& id, const std::string& mark, const Rect& frame) override {
        probe_.setFrame(id, frame);
        probe_.raise(id);
        kwintest::Probe::waitFor([&] {
            const auto facts = probe_.byId(id);
            return facts && facts->caption != mark && facts->frame == frame && facts->top;
        });
    }
    Handle handleFor(const std::string& id) override { return backend_->handleFor(id); }
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<KWinContractDesktop>();
}
