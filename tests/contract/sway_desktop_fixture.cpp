// SPDX-License-Identifier: MIT
// sway_contract_fixture.cpp: the contract suite's windows in a headless sway, Wayland-native
// or XWayland (SWAY_CONTRACT_WINDOWS=wayland or xwayland), made and changed by sway's own
// commands and the test clients, never through the backend.
#include "tests/contract/contract.h"
#include "tests/support/sway_desktop.h"
#include "winsys/sway/sway_backend.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

using swaytest::Kind;
using swaytest::SwayDesktop;
using winsys::Handle;
using winsys::Rect;

namespace {

Kind kindFromEnvironment() {
    const char* k = std::getenv("SWAY_CONTRACT_WINDOWS");
    return k && std::string(k) == "xwayland" ? Kind::XWayland : Kind::Wayland;
}

class SwayContractDesktop final : public contract::ContractDesktop {
public:
    SwayContractDesktop() : kind_(kindFromEnvironment()) {}

    std::string name() const override {
        return kind_ == Kind::Wayland ? "sway wayland" : "sway xwayland";
    }

    std::unique_ptr<winsys::Backend> install() override {
        std::string error;
        auto b = winsys::sway::SwayBackend::open(&error);
        if (!b) throw std::runtime_error("sway backend: " + error);
        backend_ = b.get();
        return b;
    }

    Handle make(const contract::WindowWanted& wanted) override {
        // Floating: a tiled window's frame is the layout's, not the one asked for.
        return backend_->handleOf(
            desktop_.make(kind_, wanted.title, wanted.className, wanted.frame));
    }

    // An XWayland window typed as panels and desktop programs type theirs; sway keeps it a view
    // (its tree calls the type "unknown"), left tiled where sway put it.
    Handle makeDesktopsOwn(contract::DesktopPart part,
                           const contract::WindowWanted& wanted) override {
        if (kind_ != Kind::XWayland) return 0;
        return backend_->handleOf(
            desktop_.make(kind_, wanted.title, wanted.className, std::nullopt,
                          part == contract::DesktopPart::Dock ? " type=dock" : " type=desktop"));
    }

    void minimise(Handle) override {} // sway cannot minimise; differs() says so

    void hide(Handle window) override {
        const std::int64_t con = backend_->conIdOf(window);
        if (!desktop_.run(SwayDesktop::con(con) + "move scratchpad") ||
            !desktop_.waitFor(con, [](const auto& s) { return s && !s->visible; }))
            throw std::runtime_error("sway did not hide the window in the scratchpad");
    }

    void destroy(Handle window) override { desktop_.destroy(backend_->conIdOf(window)); }

    // sway draws the floating window it focuses on top.
    void raiseByHand(Handle window) override { focusByHand(window); }

    bool focusByHand(Handle window) override {
        const std::int64_t con = backend_->conIdOf(window);
        if (!desktop_.run(SwayDesktop::con(con) + "focus") ||
            !desktop_.waitFor(con, [](const auto& s) { return s && s->focused; }))
            throw std::runtime_error("sway did not focus the window");
        return true;
    }

    // The test client that made it: sway has a Wayland client's process from its socket, an
    // XWayland one's from the X server.
    std::optional<std::uint32_t> processByHand(Handle window) override {
        const pid_t pid = desktop_.processOf(backend_->conIdOf(window));
        return pid > 0 ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(pid))
                       : std::nullopt;
    }

    std::optional<Rect> frameByHand(Handle window) override {
        const auto s = desktop_.seen(backend_->conIdOf(window));
        return s ? std::optional<Rect>(s->outer) : std::nullopt;
    }

    bool hang(Handle window) override {
        desktop_.hang(backend_->conIdOf(window));
        return true;
    }

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::NoMinimise:
            return "sway has no minimising; a window in the scratchpad counts as hidden instead";
        case Difference::NonUnicodeTitles:
            if (kind_ == Kind::Wayland)
                return "a Wayland title is UTF-8 text by protocol (XWayland windows keep their "
                       "bytes)";
            return std::nullopt;
        case Difference::NoDesktopsOwnWindows:
            if (kind_ == Kind::XWayland) return std::nullopt; // typed by _NET_WM_WINDOW_TYPE
            return "a Wayland panel or desktop is a layer-shell surface, which sway keeps out of "
                   "its tree: no backend call can name it";
        case Difference::LongTitlesCut:
            if (kind_ == Kind::Wayland) return contract::kWaylandTitlesCut;
            return "wlroots reads the first 8 KiB of an X11 title, and sway reports that";
        case Difference::SnapshotDuringEnumeration:
            return "one get_tree answers every window's facts before the callbacks run";
        default:
            return std::nullopt;
        }
    }

private:
    Kind kind_;
    SwayDesktop desktop_;
    winsys::sway::SwayBackend* backend_ = nullptr;
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<SwayContractDesktop>();
}
