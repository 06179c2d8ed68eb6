// SPDX-License-Identifier: MIT
// i3_desktop_fixture.cpp: the contract suite's windows under i3, made by testclient and placed
// by i3's own commands over a connection of the fixture's own, never through the backend.
//
// Runs inside tools/xdesktop i3. Every window is made floating at the frame asked for (a tiled
// window's frame is the layout's); frames and stacking are read back from the X server.
#include "contract.h"
#include "desktops_own.h"
#include "tests/support/escape.h"
#include "tests/support/i3_desktop.h"
#include "tests/support/wait.h"
#include "tests/support/x11_client.h"

#include "winsys/i3/i3_backend.h"

#include <map>
#include <stdexcept>

namespace {

using winsys::Handle;
using winsys::Rect;

class I3ContractDesktop final : public contract::ContractDesktop {
public:
    std::string name() const override { return "i3"; }

    std::unique_ptr<winsys::Backend> install() override {
        std::string error;
        auto backend = winsys::i3::I3Backend::open(&error);
        if (!backend) throw std::runtime_error(error);
        // Patient with a window manager slowed down by tests running beside these.
        backend->x11().setSettleTimeout(10000, 1500);
        backend->setIpcTimeout(10000);
        return backend;
    }

    Handle make(const contract::WindowWanted& wanted) override {
        // A window that draws its own shadows is that much larger than what the user sees.
        const auto& s = wanted.shadows;
        const Rect whole{wanted.frame.Left - s.left, wanted.frame.Top - s.top,
                         wanted.frame.Right + s.right, wanted.frame.Bottom + s.bottom};
        std::string shadows;
        if (s.left || s.right || s.top || s.bottom)
            shadows = " shadows=" + std::to_string(s.left) + "," + std::to_string(s.right) + "," +
                      std::to_string(s.top) + "," + std::to_string(s.bottom);
        const Handle window =
            client_.create("name=" + testsupport::escape(wanted.title) +
                           " instance=contract class=" + testsupport::escape(wanted.className) +
                           " x=" + std::to_string(whole.Left) + " y=" + std::to_string(whole.Top) +
                           " w=300 h=200" + shadows);
        client_.settle();
        i3_.place(window, whole);
        shadows_[window] = s;
        return window;
    }

    void minimise(Handle) override {} // i3 cannot minimise; differs() says so
    void hide(Handle w) override {
        client_.ok("hide " + std::to_string(w));
        client_.settle();
    }
    void destroy(Handle w) override {
        client_.send("destroy " + std::to_string(w));
        client_.ok("sync");
        i3_.waitUntilGone(w);
        shadows_.erase(w);
    }
    void raiseByHand(Handle w) override { i3_.raise(w); }
    std::optional<std::uint32_t> processByHand(Handle w) override {
        return shadows_.count(w) ? std::optional(client_.pid()) : std::nullopt;
    }
    // As a user's binding does: i3's focus command on the window's con.
    bool focusByHand(Handle w) override { return i3_.focus(w); }
    // i3's frame window as the server has it, less the shadows this fixture gave the window
    // (which asks for no border, and gets none).
    std::optional<Rect> frameByHand(Handle w) override {
        const Rect r = server_.outer(w);
        const auto s = shadows_.count(w) ? shadows_.at(w) : contract::WindowWanted::Shadows{};
        return Rect{r.Left + s.left, r.Top + s.top, r.Right - s.right, r.Bottom - s.bottom};
    }
    bool makesShadows() const override { return true; }
    // As panels do: a window typed so before it is mapped. i3 puts a dock in a dock area of its
    // tree and on no client list, which settle waits for: the tree tells it is there.
    Handle makeDesktopsOwn(contract::DesktopPart part,
                           const contract::WindowWanted& wanted) override {
        const Handle window = client_.create(contract::desktopsOwnLine(part, wanted));
        if (!testsupport::waitFor([&] { return i3_.conOf(window) != 0; }))
            throw std::runtime_error("i3 never took the window " + wanted.title);
        return window;
    }

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::HiddenUnlisted:
            return "i3 takes a withdrawn window off its client list";
        case Difference::NoMinimise:
            return "i3 has no minimising; the scratchpad and workspaces not shown hide instead";
        case Difference::SnapshotDuringEnumeration:
            return "one refresh reads every window's facts in one batch, before the callbacks";
        default:
            return std::nullopt;
        }
    }

private:
    x11test::Client client_;
    x11test::Server server_;
    i3test::I3Desktop i3_;
    std::map<Handle, contract::WindowWanted::Shadows> shadows_;
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<I3ContractDesktop>();
}
