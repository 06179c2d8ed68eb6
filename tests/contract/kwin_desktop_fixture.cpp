// SPDX-License-Identifier: MIT
// kwin_contract_fixture.cpp: the contract suite's windows in a headless KWin session:
// Wayland-native ones from wayland_testwindow, or XWayland ones from testclient
// (KWIN_CONTRACT_WINDOWS=x11).
//
// Runs inside tools/kwin-session. Windows are found, placed, minimised, raised and read back
// through the tests' own KWin scripts (kwin_probe.h), never through the backend. Each
// Wayland window has a helper process of its own, so that one can be frozen alone.
#include "tests/contract/contract.h"
#include "tests/support/escape.h"
#include "tests/support/helper_process.h"
#include "tests/wayland/kwin_probe.h"

#include "winsys/kwin/kwin_backend.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

using winsys::Handle;
using winsys::Rect;

bool xwayland() {
    const char* kind = std::getenv("KWIN_CONTRACT_WINDOWS");
    return kind && std::string(kind) == "x11";
}

class KWinContractDesktop final : public contract::ContractDesktop {
public:
    KWinContractDesktop() {
        if (xwayland()) x11_ = std::make_shared<testsupport::HelperProcess>(TESTCLIENT_PATH);
    }

    std::string name() const override { return xwayland() ? "kwin xwayland" : "kwin wayland"; }

    std::unique_ptr<winsys::Backend> install() override {
        std::string error;
        auto backend = winsys::kwin::KWinBackend::open(&error);
        if (!backend) throw std::runtime_error(error);
        // Patient with a KWin slowed down by the tests running beside these.
        backend->setTimeouts(5000, 5000);
        backend_ = backend.get();
        return backend;
    }

    Handle make(const contract::WindowWanted& wanted) override {
        // A unique caption first, so the window can be told from its twins; then its own.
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
            client->ok("settle");
        } else {
            client = std::make_shared<testsupport::HelperProcess>(WAYLAND_TESTWINDOW_PATH);
            window = std::to_string(client
                                        ->ok("create title=" + testsupport::escape(mark) +
                                             " appid=" + testsupport::escape(wanted.className) +
                                             " w=" + std::to_string(w) + " h=" + std::to_string(h))
                                        .at(0));
        }
        std::optional<kwintest::Probe::Facts> facts;
        if (!kwintest::Probe::waitFor([&] { return (facts = probe_.byCaption(mark)).has_value(); }))
            throw std::runtime_error("KWin never managed the window " + mark);
        const std::string id = facts->id;
        client->ok((xwayland() ? "set " + window + " name=" : "title " + window + " ") +
                   testsupport::escape(wanted.title));
        probe_.setFrame(id, wanted.frame);
        probe_.raise(id);
        kwintest::Probe::waitFor([&] {
            facts = probe_.byId(id);
            return facts && facts->caption != mark && facts->frame == wanted.frame && facts->top;
        });
        const Handle handle = backend_->handleFor(id);
        windows_[handle] = {client, window, id};
        return handle;
    }

    void minimise(Handle h) override {
        const auto& w = windows_.at(h);
        w.helper->ok((xwayland() ? "iconify " : "minimise ") + w.client);
        kwintest::Probe::waitFor([&] {
            const auto f = probe_.byId(w.kwinId);
            return f && f->minimized;
        });
    }
    void hide(Handle h) override {
        const auto& w = windows_.at(h);
        w.helper->ok((xwayland() ? "unmap " : "hide ") + w.client);
        waitGone(w.kwinId);
    }
    void destroy(Handle h) override {
        const auto it = windows_.find(h);
        if (it == windows_.end()) return;
        // A hung helper takes its one window with it.
        if (it->second.helper->hung())
            it->second.helper->kill();
        else
            it->second.helper->ok("destroy " + it->second.client);
        waitGone(it->second.kwinId);
        windows_.erase(it);
    }
    void raiseByHand(Handle h) override {
        const auto& w = windows_.at(h);
        probe_.raise(w.kwinId);
        kwintest::Probe::waitFor([&] {
            const auto f = probe_.byId(w.kwinId);
            return f && f->top;
        });
    }
    // Stops the Wayland window's helper process: it then takes no new size, answers no
    // ping, and KWin alone still knows the window.
    bool hang(Handle h) override {
        if (xwayland()) return false;
        const auto& w = windows_.at(h);
        w.helper->hang();
        return w.helper->hung();
    }
    std::optional<Rect> frameByHand(Handle h) override {
        const auto it = windows_.find(h);
        if (it == windows_.end()) return std::nullopt;
        const auto f = probe_.byId(it->second.kwinId);
        return f ? std::optional<Rect>(f->frame) : std::nullopt;
    }

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::HiddenUnlisted:
            return "KWin manages no hidden window: a Wayland toplevel that is unmapped and "
                   "an X11 window that is withdrawn leave its client list";
        case Difference::NonUnicodeTitles:
            return "KWin holds captions as Unicode text";
        case Difference::SnapshotDuringEnumeration:
            return "one script answers every window's facts before the callbacks run";
        default:
            return std::nullopt;
        }
    }

private:
    void waitGone(const std::string& id) {
        kwintest::Probe::waitFor([&] { return !probe_.byId(id); });
    }

    struct Made {
        std::shared_ptr<testsupport::HelperProcess> helper;
        std::string client; // the helper's number for it
        std::string kwinId;
    };
    std::shared_ptr<testsupport::HelperProcess> x11_;
    kwintest::Probe probe_;
    winsys::kwin::KWinBackend* backend_ = nullptr;
    std::map<Handle, Made> windows_;
    int made_ = 0;
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<KWinContractDesktop>();
}
