// SPDX-License-Identifier: MIT
// win32_desktop_fixture.cpp: the contract suite's windows on Windows (under wine here), made by
// the testwindows helper as another program's windows.
#include "contract.h"
#include "tests/support/testwindows_client.h"

#include "winsys/win32/win32_backend.h"

#include <set>

namespace {

using winsys::Handle;

class Win32ContractDesktop final : public contract::ContractDesktop {
public:
    std::string name() const override { return "win32"; }
    std::unique_ptr<winsys::Backend> install() override {
        auto backend = std::make_unique<winsys::win32::Win32Backend>();
        // Patient with a helper slowed down by tests running beside these, yet short: the
        // hung window's check waits this long twice.
        backend->setSettleTimeout(3000);
        return backend;
    }
    Handle make(const contract::WindowWanted& wanted) override {
        return windows_.create(wanted.title, wanted.className, wanted.frame);
    }
    void minimise(Handle w) override { windows_.act("minimise", w); }
    void hide(Handle w) override { windows_.act("hide", w); }
    // A hung window's thread would never carry the destruction out: it goes with the helper.
    void destroy(Handle w) override {
        if (!hung_.contains(w) && IsWindow(toHwnd(w))) windows_.act("destroy", w);
    }
    void raiseByHand(Handle w) override { windows_.act("raise", w); }
    std::optional<std::uint32_t> processByHand(Handle w) override {
        return IsWindow(toHwnd(w)) ? std::optional(windows_.pid()) : std::nullopt;
    }
    // The helper's own thread brings its window to the foreground, as a program does.
    bool focusByHand(Handle w) override {
        return windows_.send("focus " + std::to_string(w)).rfind("ok", 0) == 0;
    }
    // Windows of the classes Explorer gives the taskbar and the desktop.
    Handle makeDesktopsOwn(contract::DesktopPart part,
                           const contract::WindowWanted& wanted) override {
        return windows_.create(wanted.title,
                               part == contract::DesktopPart::Dock ? "Shell_TrayWnd" : "Progman",
                               wanted.frame);
    }
    std::optional<winsys::Rect> frameByHand(Handle w) override { return windows_.rect(w); }
    bool hang(Handle w) override {
        windows_.act("hang", w);
        hung_.insert(w);
        return true;
    }
    std::optional<std::string> differs(contract::Difference d) const override {
        if (d == contract::Difference::NonUnicodeTitles)
            return "Windows titles are UTF-16: bytes that are no WTF-8 name no Windows text";
        return std::nullopt;
    }

private:
    static HWND toHwnd(Handle w) {
        return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(w)));
    }
    win32test::TestWindows windows_;
    std::set<Handle> hung_;
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<Win32ContractDesktop>();
}
