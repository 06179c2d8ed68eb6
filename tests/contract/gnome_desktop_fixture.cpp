// SPDX-License-Identifier: MIT
// gnome_desktop_fixture.cpp: the contract suite's windows in a headless GNOME Shell session:
// Wayland-native ones from wayland_testwindow, or XWayland ones from testclient
// (GNOME_CONTRACT_WINDOWS=x11).
//
// Runs inside tools/gnome-session --extensions ... --eval. Windows are found, placed, raised
// and read back through the shell's own Eval (gnome_probe.h), never through the backend or
// its extension.
#include "tests/contract/compositor_desktop.h"
#include "tests/support/gnome_probe.h"

#include "winsys/gnome/gnome_backend.h"

#include <stdexcept>

namespace {

using winsys::Handle;
using winsys::Rect;

std::string text(const Rect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
           std::to_string(r.Right - r.Left) + "x" + std::to_string(r.Bottom - r.Top);
}

class GnomeContractDesktop final
    : public contract::CompositorDesktop<gnometest::Probe, winsys::gnome::GnomeBackend> {
public:
    GnomeContractDesktop() : CompositorDesktop("gnome", "the shell", "GNOME_CONTRACT_WINDOWS") {}

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::HiddenUnlisted:
            return "mutter manages no hidden window: a Wayland toplevel that is unmapped and "
                   "an X11 window that is withdrawn are unmanaged";
        case Difference::NonUnicodeTitles:
            if (xwayland()) return std::nullopt; // read from the X server
            return "a Wayland title is UTF-8 text by protocol";
        case Difference::NoDesktopsOwnWindows:
            if (xwayland()) return std::nullopt; // typed by _NET_WM_WINDOW_TYPE
            return "mutter gives a Wayland client no dock or desktop role (it has no layer-shell); "
                   "the shell's panels are actors of its own, no windows";
        case Difference::LongTitlesCut:
            if (xwayland()) return std::nullopt; // read from the X server
            return contract::kWaylandTitlesCut;
        case Difference::SnapshotDuringEnumeration:
            return "one call answers every window's facts before the callbacks run";
        default:
            return std::nullopt;
        }
    }

    std::optional<std::uint32_t> processByHand(Handle h) override { return helperProcess(h); }
    // The shell's own activation, as a click would give it; the window is focused once the
    // shell's focus window is it.
    bool focusByHand(Handle h) override {
        const std::string id = probeId(h);
        if (id.empty()) return false;
        probe_.raise(id);
        if (!gnometest::Probe::waitFor([&] {
                const auto facts = probe_.byId(id);
                return facts && facts->focused;
            }))
            throw std::runtime_error("the shell never focused the window " + id);
        return true;
    }

private:
    std::optional<gnometest::Probe::Facts> byTitle(const std::string& title) override {
        return probe_.byTitle(title);
    }
    void place(const std::string& id, const std::string& mark, const Rect& frame) override {
        // Asked again while it does not hold, and held a few reads in a row: mutter places a
        // new window once it is first shown, over any frame it was given before.
        std::optional<gnometest::Probe::Facts> facts;
        int tries = 0, held = 0;
        if (!gnometest::Probe::waitFor([&] {
                if (held == 0 && tries++ % 25 == 0) {
                    probe_.setFrame(id, frame);
                    probe_.raise(id);
                }
                facts = probe_.byId(id);
                const bool done =
                    facts && facts->title != mark && facts->frame == frame && facts->top;
                held = done ? held + 1 : 0;
                return held >= 10;
            }))
            throw std::runtime_error("the window " + mark + " never took its frame and title: " +
                                     (facts ? "it has \"" + facts->title + "\" at " +
                                                  text(facts->frame) +
                                                  (facts->top ? ", on top" : ", not on top")
                                            : std::string("it went away")));
    }
    Handle handleFor(const std::string& id) override {
        return backend_->handleFor(std::stoull(id));
    }
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<GnomeContractDesktop>();
}
