// SPDX-License-Identifier: MIT
// gnome_desktop_fixture.cpp: the contract suite's windows in a headless GNOME Shell session:
// Wayland-native ones from kwin_testwindow, or XWayland ones from testclient
// (GNOME_CONTRACT_WINDOWS=x11).
//
// Runs inside tools/gnome-session --extensions ... --eval. Windows are found, placed, raised
// and read back through the shell's own Eval (gnome_probe.h), never through the backend or
// its extension. Each Wayland window has a helper process of its own, so that one can be
// frozen alone.
#include "tests/contract/contract.h"
#include "tests/support/escape.h"
#include "tests/support/helper_process.h"
#include "tests/wayland/gnome_probe.h"

#include "winsys/gnome/gnome_backend.h"

#include <csignal>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

using winsys::Handle;
using winsys::Rect;

std::string text(const Rect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
           std::to_string(r.Right - r.Left) + "x" + std::to_string(r.Bottom - r.Top);
}

bool xwayland() {
    const char* kind = std::getenv("GNOME_CONTRACT_WINDOWS");
    return kind && std::string(kind) == "x11";
}

class GnomeContractDesktop final : public contract::ContractDesktop {
public:
    GnomeContractDesktop() {
        if (xwayland()) x11_ = std::make_shared<testsupport::HelperProcess>(TESTCLIENT_PATH);
    }

    std::string name() const override { return xwayland() ? "gnome xwayland" : "gnome wayland"; }

    std::unique_ptr<winsys::Backend> install() override {
        std::string error;
        auto backend = winsys::gnome::GnomeBackend::open(&error);
        if (!backend) throw std::runtime_error(error);
        // Patient with a shell slowed down by the tests running beside these.
        backend->setTimeouts(5000, 5000);
        backend_ = backend.get();
        return backend;
    }

    Handle make(const contract::WindowWanted& wanted) override {
        // A unique title first, so the window can be told from its twins; then its own.
        const std::string mark = "contract mark " + std::to_string(++made_);
        const int w = winsys::widthOf(wanted.frame), h = winsys::heightOf(wanted.frame);
        std::string window;
        std::shared_ptr<testsupport::HelperProcess> client;
        if (xwayland()) {
            client = x11_;
            window = std::to_string(
                client
                    ->ok("create name=" + testsupport::escape(mark) +
                         " instance=contract class=" + testsupport::escape(wanted.className) +
                         " w=" + std::to_string(w) + " h=" + std::to_string(h))
                    .at(0));
        } else {
            client = std::make_shared<testsupport::HelperProcess>(WAYLAND_TESTWINDOW_PATH);
            window = std::to_string(client
                                        ->ok("create title=" + testsupport::escape(mark) +
                                             " appid=" + testsupport::escape(wanted.className) +
                                             " w=" + std::to_string(w) + " h=" + std::to_string(h))
                                        .at(0));
        }
        std::optional<gnometest::Probe::Facts> facts;
        if (!gnometest::Probe::waitFor([&] { return (facts = probe_.byTitle(mark)).has_value(); }))
            throw std::runtime_error("the shell never managed the window " + mark);
        const std::string id = facts->id;
        client->ok((xwayland() ? "set " + window + " name=" : "title " + window + " ") +
                   testsupport::escape(wanted.title));
        // Asked again while it does not hold, and held a few reads in a row: mutter places a
        // new window once it is first shown, over any frame it was given before.
        int tries = 0, held = 0;
        if (!gnometest::Probe::waitFor([&] {
                if (held == 0 && tries++ % 25 == 0) {
                    probe_.setFrame(id, wanted.frame);
                    probe_.raise(id);
                }
                facts = probe_.byId(id);
                const bool done =
                    facts && facts->title != mark && facts->frame == wanted.frame && facts->top;
                held = done ? held + 1 : 0;
                return held >= 10;
            }))
            throw std::runtime_error("the window " + mark + " never took its frame and title: " +
                                     (facts ? "it has \"" + facts->title + "\" at " +
                                                  text(facts->frame) +
                                                  (facts->top ? ", on top" : ", not on top")
                                            : std::string("it went away")));
        const Handle handle = backend_->handleFor(std::stoull(id));
        windows_[handle] = {client, window, id, false};
        return handle;
    }

    void minimise(Handle h) override {
        const auto& w = windows_.at(h);
        w.helper->ok((xwayland() ? "iconify " : "minimise ") + w.client);
        gnometest::Probe::waitFor([&] {
            const auto f = probe_.byId(w.shellId);
            return f && f->minimized;
        });
    }
    void hide(Handle h) override {
        const auto& w = windows_.at(h);
        w.helper->ok((xwayland() ? "unmap " : "hide ") + w.client);
        waitGone(w.shellId);
    }
    void destroy(Handle h) override {
        const auto it = windows_.find(h);
        if (it == windows_.end()) return;
        if (it->second.frozen) kill(it->second.helper->pid(), SIGCONT);
        it->second.helper->ok("destroy " + it->second.client);
        waitGone(it->second.shellId);
        windows_.erase(it);
    }
    void raiseByHand(Handle h) override {
        const auto& w = windows_.at(h);
        probe_.raise(w.shellId);
        gnometest::Probe::waitFor([&] {
            const auto f = probe_.byId(w.shellId);
            return f && f->top;
        });
    }
    // Stops the Wayland window's helper process: it then takes no new size and answers no
    // ping, and the shell alone still knows the window.
    bool hang(Handle h) override {
        if (xwayland()) return false;
        auto& w = windows_.at(h);
        w.frozen = kill(w.helper->pid(), SIGSTOP) == 0;
        return w.frozen;
    }
    std::optional<Rect> frameByHand(Handle h) override {
        const auto it = windows_.find(h);
        if (it == windows_.end()) return std::nullopt;
        const auto f = probe_.byId(it->second.shellId);
        return f ? std::optional<Rect>(f->frame) : std::nullopt;
    }

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::HiddenUnlisted:
            return "mutter manages no hidden window: a Wayland toplevel that is unmapped and "
                   "an X11 window that is withdrawn are unmanaged";
        case Difference::NonUnicodeTitles:
            if (xwayland()) return std::nullopt; // read from the X server
            return "a Wayland title is UTF-8 text by protocol";
        case Difference::SnapshotDuringEnumeration:
            return "one call answers every window's facts before the callbacks run";
        default:
            return std::nullopt;
        }
    }

private:
    void waitGone(const std::string& id) {
        gnometest::Probe::waitFor([&] { return !probe_.byId(id); });
    }

    struct Made {
        std::shared_ptr<testsupport::HelperProcess> helper;
        std::string client; // the helper's number for it
        std::string shellId;
        bool frozen;
    };
    std::shared_ptr<testsupport::HelperProcess> x11_;
    gnometest::Probe probe_;
    winsys::gnome::GnomeBackend* backend_ = nullptr;
    std::map<Handle, Made> windows_;
    int made_ = 0;
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<GnomeContractDesktop>();
}
