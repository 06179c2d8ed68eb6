// SPDX-License-Identifier: MIT
// wayfire_desktop_fixture.cpp: the contract suite's windows in a headless Wayfire session:
// Wayland-native ones from wayland_testwindow, or XWayland ones from testclient
// (WAYFIRE_CONTRACT_WINDOWS=x11).
//
// Runs inside tools/wayfire-session. Windows are found, placed, raised and read back through
// the tests' own connection to Wayfire's socket (wayfire_probe.h), never through the backend.
#include "tests/contract/compositor_desktop.h"
#include "tests/support/wayfire_probe.h"

#include "winsys/wayfire/wayfire_backend.h"

#include <algorithm>
#include <stdexcept>

namespace {

using winsys::Handle;
using winsys::Rect;

class WayfireContractDesktop final
    : public contract::CompositorDesktop<wayfiretest::Probe, winsys::wayfire::WayfireBackend> {
public:
    WayfireContractDesktop()
        : CompositorDesktop("wayfire", "Wayfire", "WAYFIRE_CONTRACT_WINDOWS") {}

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::HiddenUnlisted:
            return "Wayfire drops a hidden Wayland toplevel from its views, and an X11 window "
                   "withdrawn is an unmapped view, no window on the screen";
        case Difference::NonUnicodeTitles:
            return "Wayfire answers list-views with an empty message while any title is not "
                   "UTF-8, so no window at all can be listed then";
        case Difference::NoDesktopsOwnWindows:
            if (xwayland()) return std::nullopt;
            return "a Wayland panel or desktop is a layer-shell surface on a layer of its own, "
                   "which the backend never lists: no backend call can name it";
        case Difference::LongTitlesCut:
            if (xwayland()) return std::nullopt; // read from the X server
            return contract::kWaylandTitlesCut;
        case Difference::SnapshotDuringEnumeration:
            return "one list-views answers every window's facts before the callbacks run";
        case Difference::StaysOnItsMonitor:
            return "configure-view places a view relative to the output it is on and leaves it "
                   "there: placed over the left output, its frame reads back exactly, but "
                   "list-views still names the first output, off which it lies, so it is not "
                   "visible";
        default:
            return std::nullopt;
        }
    }

    // The test-window helper that made it: Wayfire has a Wayland client's process from its
    // socket, an XWayland one's from the X server.
    std::optional<std::uint32_t> processByHand(Handle h) override { return helperProcess(h); }
    bool focusByHand(Handle h) override {
        const std::string id = std::to_string(backend_->viewIdOf(h));
        probe_.raise(id); // focus-view
        return wayfiretest::Probe::waitFor([&] {
            const auto f = probe_.byId(id);
            return f && f->activated;
        });
    }

    // The leftmost of two or more outputs, as Wayfire lists them.
    std::optional<Rect> leftMonitor() override {
        const auto outputs = probe_.outputs();
        if (outputs.size() < 2) return std::nullopt;
        return *std::min_element(outputs.begin(), outputs.end(),
                                 [](const Rect& a, const Rect& b) { return a.Left < b.Left; });
    }

private:
    std::optional<wayfiretest::Probe::Facts> byTitle(const std::string& title) override {
        return probe_.byTitle(title);
    }
    void place(const std::string& id, const std::string& mark, const Rect& frame) override {
        const auto before = probe_.byId(id);
        if (!before) throw std::runtime_error("Wayfire lost the window " + mark);
        // Wayfire's decorations around the client, which stay as they are.
        const int across = winsys::widthOf(before->frame) - winsys::widthOf(before->client);
        const int down = winsys::heightOf(before->frame) - winsys::heightOf(before->client);
        probe_.setFrame(id, frame);
        probe_.raise(id);
        // Settled: Wayfire has the frame, the client has drawn the size inside it, and the
        // window is on top.
        const bool settled = wayfiretest::Probe::waitFor([&] {
            const auto f = probe_.byId(id);
            return f && f->title != mark && f->frame == frame && f->top &&
                   winsys::widthOf(f->client) == winsys::widthOf(frame) - across &&
                   winsys::heightOf(f->client) == winsys::heightOf(frame) - down;
        });
        if (!settled) throw std::runtime_error("Wayfire never settled the window " + mark);
    }
    Handle handleFor(const std::string& id) override { return backend_->handleOf(std::stoll(id)); }
    // Wayfire 0.10 now and then never maps an XWayland window: in the sid root about one window
    // in forty stayed off list-views for minutes, in whichever test made it, before this change
    // as after. Such a window is made again; the backend is not what is tested there.
    int mapAttempts() const override { return xwayland() ? 3 : 1; }
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<WayfireContractDesktop>();
}
