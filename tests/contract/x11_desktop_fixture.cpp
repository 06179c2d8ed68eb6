// SPDX-License-Identifier: MIT
// x11_desktop_fixture.cpp: the contract suite's windows on a real X server, made by testclient.
//
// Runs inside tools/xdesktop (XDESKTOP_WM names the window manager, or "none"). Frames are
// set and read back over a connection of this fixture's own, as another client of the server.
#include "contract.h"
#include "desktops_own.h"
#include "tests/support/escape.h"
#include "tests/support/x11_client.h"

#include "winsys/x11/x11_backend.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

using testsupport::escape;
using winsys::Handle;
using winsys::Rect;

// The desktop tools/xdesktop made, and its window manager, with the compositor on or off.
std::string desktopName() {
    const char* name = std::getenv("XDESKTOP_WM");
    return name ? name : "none";
}
std::string wm() {
    const std::string full = desktopName();
    return full.substr(0, full.find("-composited"));
}

class X11ContractDesktop final : public contract::ContractDesktop {
public:
    X11ContractDesktop() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) throw std::runtime_error("no X server");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        frameExtents_ = atom("_NET_FRAME_EXTENTS");
        clientList_ = atom("_NET_CLIENT_LIST_STACKING");
    }
    ~X11ContractDesktop() override { xcb_disconnect(c_); }

    std::string name() const override { return "x11 " + desktopName(); }

    std::unique_ptr<winsys::Backend> install() override {
        std::string error;
        auto backend = winsys::x11::X11Backend::open(nullptr, &error);
        if (!backend) throw std::runtime_error(error);
        // Patient with a window manager slowed down by tests running beside these.
        backend->setSettleTimeout(10000, 1500);
        return backend;
    }

    Handle make(const contract::WindowWanted& wanted) override {
        // A window that draws its own shadows is that much larger than what the user sees.
        const auto& s = wanted.shadows;
        const Rect whole{wanted.frame.Left - s.left, wanted.frame.Top - s.top,
                         wanted.frame.Right + s.right, wanted.frame.Bottom + s.bottom};
        const int w = winsys::widthOf(whole), h = winsys::heightOf(whole);
        std::string shadows;
        if (s.left || s.right || s.top || s.bottom)
            shadows = " shadows=" + std::to_string(s.left) + "," + std::to_string(s.right) + "," +
                      std::to_string(s.top) + "," + std::to_string(s.bottom);
        const Handle window =
            client_.create("name=" + escape(wanted.title) + " instance=contract class=" +
                           escape(wanted.className) + " x=" + std::to_string(whole.Left) +
                           " y=" + std::to_string(whole.Top) + " w=" + std::to_string(w) +
                           " h=" + std::to_string(h) + " position=1" + shadows);
        client_.settle();
        // The window manager's decorations are known only now: shrink the client by them,
        // so the outer frame is the one asked for (north-west gravity puts the frame at x, y).
        const auto e = extents(window);
        const std::uint32_t values[] = {static_cast<std::uint32_t>(whole.Left),
                                        static_cast<std::uint32_t>(whole.Top),
                                        static_cast<std::uint32_t>(std::max(1, w - e[0] - e[1])),
                                        static_cast<std::uint32_t>(std::max(1, h - e[2] - e[3]))};
        xcb_configure_window(c_, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_flush(c_);
        // A window manager may set WM_STATE (what settle waits for) before it reparents the
        // window into its frame; until then the bare client would pass for the frame.
        const bool framed = wm() != "none";
        // The frame and the client are resized by separate requests: wait for both.
        waitFor([&] {
            return (!framed || server_.topLevelOf(window) != window) &&
                   server_.outer(window) == whole &&
                   clientSize(window) == std::make_pair(values[2], values[3]);
        });
        shadows_[window] = s;
        return window;
    }

    void minimise(Handle w) override {
        client_.ok("minimise " + std::to_string(w));
        client_.settle();
    }
    void hide(Handle w) override {
        client_.ok("hide " + std::to_string(w));
        client_.settle();
    }
    // Done once the window manager has taken it off its client list too, which it does a
    // moment after the server destroyed the window.
    void destroy(Handle w) override {
        client_.send("destroy " + std::to_string(w));
        client_.ok("sync");
        shadows_.erase(w);
        if (wm() != "none") waitFor([&] { return !inClientList(w); });
    }
    // As a program raises itself: a configure request to stack its window above the others,
    // which the window manager carries out on the frame.
    void raiseByHand(Handle w) override {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(c_);
        waitFor([&] {
            const auto stack = server_.stackingTopFirst();
            return !stack.empty() && firstMapped(stack) == server_.topLevelOf(w);
        });
    }
    std::optional<std::uint32_t> processByHand(Handle w) override {
        return shadows_.count(w) ? std::optional(client_.pid()) : std::nullopt;
    }
    // As a pager does: _NET_ACTIVE_WINDOW asked of the window manager, done once the window
    // holds the input focus and the root names it. With none, the input focus set directly, as
    // such a desktop's programs do.
    bool focusByHand(Handle w) override {
        if (wm() == "none") {
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
            xcb_flush(c_);
            return waitFor([&] { return inputFocus() == w; });
        }
        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = active;
        m.data.data32[0] = 2; // from a pager
        m.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
        return waitFor([&] { return inputFocus() == w && rootWindow(active) == w; });
    }
    // The top level as the server has it, less the shadows this fixture gave the window.
    std::optional<Rect> frameByHand(Handle w) override {
        const Rect r = server_.outer(w);
        const auto s = shadows_.count(w) ? shadows_.at(w) : contract::WindowWanted::Shadows{};
        return Rect{r.Left + s.left, r.Top + s.top, r.Right - s.right, r.Bottom - s.bottom};
    }
    bool makesShadows() const override { return true; }
    // As panels and desktop programs do: a window typed so before it is mapped.
    Handle makeDesktopsOwn(contract::DesktopPart part,
                           const contract::WindowWanted& wanted) override {
        const Handle window = client_.create(
            contract::desktopsOwnLine(part, wanted) + " x=" + std::to_string(wanted.frame.Left) +
            " y=" + std::to_string(wanted.frame.Top) + " position=1");
        client_.settle();
        return window;
    }

    std::optional<std::string> differs(contract::Difference d) const override {
        using contract::Difference;
        switch (d) {
        case Difference::HiddenUnlisted:
            if (wm() != "none")
                return "a window manager takes a withdrawn window off its client list";
            return std::nullopt;
        case Difference::NoMinimise:
            if (wm() == "none") return "without a window manager nobody iconifies a window";
            return std::nullopt;
        case Difference::SnapshotDuringEnumeration:
            return "one refresh reads every window's facts in one batch, before the callbacks";
        default:
            return std::nullopt;
        }
    }

private:
    xcb_atom_t atom(const char* name) { return testsupport::internAtom(c_, name); }
    // Left, right, top, bottom, as _NET_FRAME_EXTENTS has them (zeros without).
    std::array<int, 4> extents(Handle w) {
        std::array<int, 4> out{};
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, frameExtents_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (r && xcb_get_property_value_length(r) == 16) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            for (int i = 0; i < 4; ++i)
                out[i] = static_cast<int>(v[i]);
        }
        std::free(r);
        return out;
    }
    std::pair<std::uint32_t, std::uint32_t> clientSize(Handle w) {
        auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
        const auto size = g ? std::make_pair(std::uint32_t{g->width}, std::uint32_t{g->height})
                            : std::make_pair(0u, 0u);
        std::free(g);
        return size;
    }
    xcb_window_t inputFocus() {
        auto* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t focus = r ? r->focus : 0;
        std::free(r);
        return focus;
    }
    // A window the root's property names, 0 for none.
    xcb_window_t rootWindow(xcb_atom_t property) {
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root_, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t w = 0;
        if (r && xcb_get_property_value_length(r) == 4)
            w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        std::free(r);
        return w;
    }
    bool inClientList(Handle w) {
        auto* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 1u << 16), nullptr);
        bool found = false;
        if (r) {
            const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / 4;
            found = std::find(ids, ids + n, w) != ids + n;
        }
        std::free(r);
        return found;
    }
    xcb_window_t firstMapped(const std::vector<xcb_window_t>& stack) {
        for (xcb_window_t w : stack) {
            auto* a =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
            const bool viewable =
                a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect;
            std::free(a);
            if (viewable) return w;
        }
        return 0;
    }
    // Bounded and generous: a loaded machine slows the window manager down. The suite's
    // checks then say what did not happen.
    template <typename Done> bool waitFor(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    x11test::Client client_;
    x11test::Server server_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
    xcb_atom_t clientList_ = XCB_ATOM_NONE;
    std::map<Handle, contract::WindowWanted::Shadows> shadows_;
};

} // namespace

std::unique_ptr<contract::ContractDesktop> makeContractDesktop() {
    return std::make_unique<X11ContractDesktop>();
}
