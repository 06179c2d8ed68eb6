// SPDX-License-Identifier: MIT
// sim_desktop_fixture.cpp: the contract suite's windows on the simulated desktop.
#include "contract.h"

#include "winsys/sim/sim_desktop.h"

namespace {

class SimContractDesktop final : public contract::ContractDesktop {
public:
    std::string name() const override { return "sim"; }
    // Hands ownership of the simulated desktop to the caller and keeps only a borrowed pointer, so
    // this must run before any other method, which all go through sim_.
    std::unique_ptr<winsys::Backend> install() override {
        auto made = std::make_unique<winsys::sim::SimDesktop>();
        sim_ = made.get();
        return made;
    }
    // Each window gets its own pid, counting up from nextPid_: the first is 4000, the next 4001.
    winsys::Handle make(const contract::WindowWanted& wanted) override {
        winsys::sim::SimWindow w{wanted.title, wanted.className, false, true, wanted.frame};
        w.pid = nextPid_++;
        return sim_->addOnTop(std::move(w));
    }
    // A handle the desktop does not know is ignored, here and in hide.
    void minimise(winsys::Handle w) override {
        if (auto* window = sim_->window(w)) window->iconic = true;
    }
    void hide(winsys::Handle w) override {
        if (auto* window = sim_->window(w)) window->visible = false;
    }
    void destroy(winsys::Handle w) override { sim_->remove(w); }
    // The simulated desktop restacks only the one way; the suite still reaches it directly
    // rather than through the free functions.
    void raiseByHand(winsys::Handle w) override { sim_->raise(w); }
    // Dock and desktop are made alike, with no pid of their own, and added with add rather than
    // addOnTop.
    winsys::Handle makeDesktopsOwn(contract::DesktopPart,
                                   const contract::WindowWanted& wanted) override {
        winsys::sim::SimWindow w{wanted.title, wanted.className, false, false, wanted.frame};
        w.desktopsOwn = true;
        return sim_->add(std::move(w));
    }
    std::optional<std::uint32_t> processByHand(winsys::Handle w) override {
        if (auto* window = sim_->window(w)) return window->pid;
        return std::nullopt;
    }
    // Sets the active handle directly, with nothing to wait for, and always reports success.
    bool focusByHand(winsys::Handle w) override {
        sim_->active = w;
        return true;
    }
    std::optional<winsys::Rect> frameByHand(winsys::Handle w) override {
        if (auto* window = sim_->window(w)) return window->rect;
        return std::nullopt;
    }

private:
    winsys::sim::SimDesktop* sim_ = nullptr;
    // Next pid handed out by make; it grows by one per window.
    std::uint32_t nextPid_ = 4000;
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<SimContractDesktop>();
}
