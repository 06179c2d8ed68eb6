// SPDX-License-Identifier: MIT
// compositor_desktop.h: the contract suite's windows in a Wayland session whose compositor the
// tests reach through a probe of their own: Wayland-native ones from wayland_testwindow, or
// XWayland ones from testclient.
#pragma once
#include "tests/contract/contract.h"
#include "tests/contract/desktops_own.h"
#include "tests/support/escape.h"
#include "tests/support/helper_process.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace contract {

// What a compositor's fixture shares. Windows are found, placed, minimised, raised and read
// back through Probe (find by title, byId, setFrame, raise, waitFor), never through Backend.
// Each Wayland window has a helper process of its own, so that one can be frozen alone.
template <typename Probe, typename Backend> class CompositorDesktop : public ContractDesktop {
public:
    std::string name() const override { return desktop_ + (xwayland() ? " xwayland" : " wayland"); }

    std::unique_ptr<winsys::Backend> install() override {
        std::string error;
        auto backend = Backend::open(&error);
        if (!backend) throw std::runtime_error(error);
        // Patient with a compositor slowed down by the tests running beside these.
        backend->setTimeouts(5000, 5000);
        backend_ = backend.get();
        return backend;
    }

    winsys::Handle make(const WindowWanted& wanted) override {
        // A unique title first, so the window can be told from its twins; then its own.
        const int w = winsys::widthOf(wanted.frame), h = winsys::heightOf(wanted.frame);
        std::string window, mark;
        std::shared_ptr<testsupport::HelperProcess> client;
        std::optional<typename Probe::Facts> facts;
        for (int attempt = 1; !facts; ++attempt) {
            mark = "contract mark " + std::to_string(++made_);
            client = xwayland()
                         ? x11_
                         : std::make_shared<testsupport::HelperProcess>(WAYLAND_TESTWINDOW_PATH);
            // Both test-window programs take the same create; the Wayland one ignores instance=.
            window = std::to_string(
                client
                    ->ok("create name=" + testsupport::escape(mark) +
                         " instance=contract class=" + testsupport::escape(wanted.className) +
                         " w=" + std::to_string(w) + " h=" + std::to_string(h))
                    .at(0));
            if (xwayland()) madeX11(*client);
            const bool last = attempt >= mapAttempts();
            if (Probe::waitFor([&] { return (facts = byTitle(mark)).has_value(); }, last ? 60 : 20))
                break;
            if (last) throw std::runtime_error(compositor_ + " never managed the window " + mark);
            client->ok("destroy " + window);
        }
        const std::string id = facts->id;
        client->ok("retitle " + window + " " + testsupport::escape(wanted.title));
        place(id, mark, wanted.frame);
        const winsys::Handle handle = handleFor(id);
        windows_[handle] = {client, window, id};
        return handle;
    }

    // An XWayland window typed as panels and desktop programs type theirs. The test's Wayland
    // windows are ordinary toplevels: differs() says so.
    winsys::Handle makeDesktopsOwn(DesktopPart part, const WindowWanted& wanted) override {
        if (!xwayland()) return 0;
        std::string window;
        std::optional<typename Probe::Facts> facts;
        for (int attempt = 1; !facts; ++attempt) {
            window = std::to_string(x11_->ok("create " + desktopsOwnLine(part, wanted)).at(0));
            madeX11(*x11_);
            const bool last = attempt >= mapAttempts();
            if (Probe::waitFor([&] { return (facts = byTitle(wanted.title)).has_value(); },
                               last ? 60 : 20))
                break;
            if (last)
                throw std::runtime_error(compositor_ + " never managed the window " + wanted.title);
            x11_->ok("destroy " + window);
        }
        const winsys::Handle handle = handleFor(facts->id);
        windows_[handle] = {x11_, window, facts->id};
        return handle;
    }

    void minimise(winsys::Handle h) override {
        const auto& w = windows_.at(h);
        w.helper->ok("minimise " + w.client);
        Probe::waitFor([&] {
            const auto f = probe_.byId(w.probeId);
            return f && f->minimized;
        });
    }
    void hide(winsys::Handle h) override {
        const auto& w = windows_.at(h);
        w.helper->ok("hide " + w.client);
        waitGone(w.probeId);
    }
    void destroy(winsys::Handle h) override {
        const auto it = windows_.find(h);
        if (it == windows_.end()) return;
        // A hung helper takes its one window with it.
        if (it->second.helper->hung())
            it->second.helper->kill();
        else
            it->second.helper->ok("destroy " + it->second.client);
        waitGone(it->second.probeId);
        windows_.erase(it);
    }
    void raiseByHand(winsys::Handle h) override {
        const auto& w = windows_.at(h);
        probe_.raise(w.probeId);
        Probe::waitFor([&] {
            const auto f = probe_.byId(w.probeId);
            return f && f->top;
        });
    }
    // Stops the Wayland window's helper process: it then takes no new size, answers no
    // ping, and the compositor alone still knows the window.
    bool hang(winsys::Handle h) override {
        if (xwayland()) return false;
        const auto& w = windows_.at(h);
        w.helper->hang();
        return w.helper->hung();
    }
    std::optional<winsys::Rect> frameByHand(winsys::Handle h) override {
        const auto it = windows_.find(h);
        if (it == windows_.end()) return std::nullopt;
        const auto f = probe_.byId(it->second.probeId);
        return f ? std::optional<winsys::Rect>(f->frame) : std::nullopt;
    }

protected:
    // desktop names the fixture ("kwin"), compositor its compositor in messages ("KWin");
    // windowsVariable=x11 asks for XWayland windows.
    CompositorDesktop(std::string desktop, std::string compositor, const char* windowsVariable)
        : desktop_(std::move(desktop)), compositor_(std::move(compositor)) {
        const char* kind = std::getenv(windowsVariable);
        xwayland_ = kind && std::string(kind) == "x11";
        if (xwayland_) x11_ = std::make_shared<testsupport::HelperProcess>(TESTCLIENT_PATH);
    }

    bool xwayland() const { return xwayland_; }
    // The process of the helper that made the window (it drew it); nullopt for none made here.
    std::optional<std::uint32_t> helperProcess(winsys::Handle h) const {
        const auto it = windows_.find(h);
        if (it == windows_.end() || it->second.helper->pid() <= 0) return std::nullopt;
        return static_cast<std::uint32_t>(it->second.helper->pid());
    }
    // The probe's id of a window made here; empty for none.
    std::string probeId(winsys::Handle h) const {
        const auto it = windows_.find(h);
        return it == windows_.end() ? std::string() : it->second.probeId;
    }

    // The window titled title, as the probe finds it.
    virtual std::optional<typename Probe::Facts> byTitle(const std::string& title) = 0;
    // Gives the window, managed and retitled from mark, the frame asked for and puts it on top.
    virtual void place(const std::string& id, const std::string& mark,
                       const winsys::Rect& frame) = 0;
    // The backend's handle of the window the probe knows by id.
    virtual winsys::Handle handleFor(const std::string& id) = 0;
    // After an XWayland window is made.
    virtual void madeX11(testsupport::HelperProcess&) {}
    // How many times make() makes a window that the compositor does not list, before it fails.
    virtual int mapAttempts() const { return 1; }

    Probe probe_;
    Backend* backend_ = nullptr;

private:
    void waitGone(const std::string& id) {
        Probe::waitFor([&] { return !probe_.byId(id); });
    }

    struct Made {
        std::shared_ptr<testsupport::HelperProcess> helper;
        std::string client; // the helper's number for it
        std::string probeId;
    };
    std::string desktop_, compositor_;
    bool xwayland_ = false;
    std::shared_ptr<testsupport::HelperProcess> x11_;
    std::map<winsys::Handle, Made> windows_;
    int made_ = 0;
};

} // namespace contract
