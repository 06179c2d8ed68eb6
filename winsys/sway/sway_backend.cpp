// SPDX-License-Identifier: MIT
// sway_backend.cpp: reads sway's tree into views and carries the operations out as commands.
#include "sway_backend.h"

#include "winsys/change_events.h"
#include "winsys/json/lenient_json.h"
#include "winsys/settle.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <unordered_map>

namespace winsys::sway {

namespace {

namespace field = winsys::json;
using field::Json;

std::int64_t integer(const Json& node, const char* key) {
    return field::integer(node, key).value_or(0);
}

bool flag(const Json& node, const char* key) {
    return field::flag(node, key).value_or(false);
}

std::string text(const Json& node, const char* key) {
    return field::text(node, key).value_or("");
}

const Json& children(const Json& node, const char* key) {
    static const Json none = Json::array();
    const Json* kids = field::array(node, key);
    return kids ? *kids : none;
}

// Views are the leaves sway made for a client; only they carry a "shell".
bool isView(const Json& node) {
    return field::member(node, "shell") != nullptr;
}

View viewFrom(const Json& node, bool floating, const Identity& own) {
    View v;
    v.id = integer(node, "id");
    v.pid = field::processId(node, "pid").value_or(0);
    v.title = text(node, "name");
    // app_id for a Wayland window; an XWayland one has its X11 class instead. Qt gives the
    // utility's Wayland windows its desktop file's name as their app_id; the list knows its
    // own main window by the class the form has on every platform.
    if (auto appId = field::text(node, "app_id"))
        v.className = own.classOf(*appId);
    else if (const Json* props = field::object(node, "window_properties"))
        v.className = text(*props, "class");
    v.visible = flag(node, "visible");
    v.active = flag(node, "focused");
    v.fullscreen = integer(node, "fullscreen_mode") != 0;
    if (const std::int64_t x11 = integer(node, "window"); x11 > 0 && x11 <= UINT32_MAX)
        v.x11 = static_cast<std::uint32_t>(x11);
    v.floating = floating;
    const Json* r = field::object(node, "rect");
    v.frame = r ? field::rectOfIntegers(*r) : Rect{};
    // The rect leaves out the title bar above it.
    if (const Json* d = field::object(node, "deco_rect"))
        v.frame.Top = saturated(std::int64_t{v.frame.Top} - integer(*d, "height"));
    return v;
}

// A container's children of one kind, in its focus order (most recent first); children the
// focus list does not name follow in tree order.
std::vector<const Json*> inFocusOrder(const Json& node, const char* kind) {
    std::unordered_map<std::int64_t, std::size_t> rank;
    const Json& focus = children(node, "focus");
    for (std::size_t i = 0; i < focus.size(); ++i)
        if (focus[i].is_number_integer()) rank.try_emplace(focus[i].get<std::int64_t>(), i);
    std::vector<const Json*> out;
    for (const Json& child : children(node, kind))
        if (child.is_object()) out.push_back(&child);
    const auto rankOf = [&](const Json* child) {
        const auto it = rank.find(integer(*child, "id"));
        return it != rank.end() ? it->second : focus.size();
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const Json* a, const Json* b) { return rankOf(a) < rankOf(b); });
    return out;
}

// False for a tree nested deeper than sway's.
bool collectTiled(const Json& node, bool floating, int depth, const Identity& own,
                  std::vector<View>& out) {
    if (depth > i3ipc::kMaxTreeDepth) return false;
    if (isView(node)) {
        out.push_back(viewFrom(node, floating, own));
        return true;
    }
    for (const Json* child : inFocusOrder(node, "nodes"))
        if (!collectTiled(*child, floating, depth + 1, own, out)) return false;
    return true;
}

bool collectWorkspace(const Json& workspace, int depth, const Identity& own,
                      std::vector<View>& out) {
    const std::size_t first = out.size();
    // Floating windows are drawn in list order, so the last one is on top.
    const Json& floating = children(workspace, "floating_nodes");
    for (auto it = floating.rbegin(); it != floating.rend(); ++it)
        if (!collectTiled(*it, true, depth + 1, own, out)) return false;
    for (const Json* child : inFocusOrder(workspace, "nodes"))
        if (!collectTiled(*child, false, depth + 1, own, out)) return false;
    // A fullscreen view covers everything else on its workspace.
    std::stable_partition(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                          [](const View& v) { return v.fullscreen; });
    return true;
}

} // namespace

bool parseTree(const std::string& json, std::vector<View>& out, const Identity& own) {
    out.clear();
    // sway copies titles and classes into its JSON as the programs set them, and X11
    // programs may set bytes that are not UTF-8.
    const auto root = field::parseLenient(json);
    if (!root || text(*root, "type") != "root") return false;

    std::vector<const Json*> shown, hidden, scratchpad;
    for (const Json* output : inFocusOrder(*root, "nodes")) {
        const std::string outputName = text(*output, "name");
        const std::string current = text(*output, "current_workspace");
        for (const Json* workspace : inFocusOrder(*output, "nodes")) {
            const std::string name = text(*workspace, "name");
            if (outputName == "__i3")
                scratchpad.push_back(workspace);
            else if (name == current)
                shown.push_back(workspace);
            else
                hidden.push_back(workspace);
        }
    }
    // Root, output and workspace stand above each workspace's contents.
    for (const auto* group : {&shown, &hidden, &scratchpad})
        for (const Json* workspace : *group)
            if (!collectWorkspace(*workspace, 2, own, out)) {
                out.clear();
                return false;
            }
    return true;
}

std::unique_ptr<SwayBackend> SwayBackend::open(WhyNot why, const Identity& own) {
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path) {
        why.say(Reason::Code::notThisSession, "SWAYSOCK is not set, so this is no sway session.");
        return nullptr;
    }
    return openAt(path, why, own);
}

std::unique_ptr<SwayBackend> SwayBackend::openAt(const std::string& path, WhyNot why,
                                                 const Identity& own) {
    std::unique_ptr<SwayBackend> b(new SwayBackend(own));
    i3ipc::Version version;
    if (!b->ipc_.handshake(path, "sway", b->ipcTimeoutMs_, version, why)) return nullptr;
    return b;
}

bool SwayBackend::list(std::vector<View>& out) {
    out.clear();
    if (broken_) return false;
    std::string reply;
    if (!ipc_.call(i3ipc::Message::GetTree, "", reply, ipcTimeoutMs_)) {
        // A late or garbled reply closes the connection; only a socket nobody listens on
        // any more means sway has gone.
        if (!ipc_.connected() && !ipc_.connect(ipc_.path(), nullptr)) broken_ = true;
        return false;
    }
    if (!parseTree(reply, out, own())) return false;
    // Only a view with a con_id can be named in a command.
    std::erase_if(out, [](const View& v) { return v.id <= 0; });
    return true;
}

bool SwayBackend::command(const std::string& text) {
    return !broken_ && ipc_.command(text, ipcTimeoutMs_);
}

template <class Done>
void SwayBackend::settle(std::int64_t conId, Done done, int quietMs, const std::string* again) {
    SettleBound bound(settleTimeoutMs_);
    bound.hold = std::chrono::milliseconds(quietMs);
    int resends = 0;
    const auto look = [&] {
        View now;
        if (!fresh(conId, now)) return Seen::stop; // it went away meanwhile
        if (done(now)) return Seen::there;
        return broken_ ? Seen::stop : Seen::notYet;
    };
    const auto resend = [&] { return !again || resends++ >= 3 || command(*again); };
    if (!winsys::settle(bound, look, Backoff(), resend)) ++settleGiveUps_;
}

bool SwayBackend::place(const std::int64_t& conId, int x, int y, int w, int h) {
    View v;
    if (!fresh(conId, v)) return false;
    // Layer-shell surfaces (panels, the desktop) are no views; an XWayland dock is one.
    if (xwayland_.desktopsOwn(v.x11)) return refused(Refusal::DesktopWindow);
    // A tiled window's size belongs to the layout, so it floats first. sway keeps a floating
    // window's centre when it resizes it, so the position comes last.
    const std::string con = "[con_id=" + std::to_string(conId) + "] ";
    const std::string place = con + "floating enable, resize set width " + std::to_string(w) +
                              " px height " + std::to_string(h) + " px, move absolute position " +
                              std::to_string(x) + " px " + std::to_string(y) + " px";
    if (!command(place)) return false;
    if (settleTimeoutMs_ <= 0) return true;
    // sway gives a floating window the size of whatever its client draws next. A client
    // still drawing a size the tiled layout gave it moments ago then undoes the resize, so
    // the frame must also hold a while, and is asked for again if it drifts. A window that
    // was tiled has just had the layout's configures too: it holds longer.
    const Rect target{x, y, farEdge(x, w), farEdge(y, h)};
    settle(
        conId, [&](const View& now) { return now.frame == target; },
        v.floating ? settleQuietMs_ : 3 * settleQuietMs_, &place);
    return true;
}

bool SwayBackend::bringToTop(const std::int64_t& conId) {
    View v;
    if (!fresh(conId, v)) return false;
    if (xwayland_.desktopsOwn(v.x11)) return refused(Refusal::DesktopWindow);
    if (!command("[con_id=" + std::to_string(conId) + "] focus")) return false;
    if (settleTimeoutMs_ > 0)
        settle(
            conId, [](const View& now) { return now.active; }, 0, nullptr);
    return true;
}

void SwayBackend::awaitChange(int timeoutMs) {
    const auto subscribe = [&] {
        if (!events_.connected() && !events_.connect(ipc_.path(), nullptr)) return false;
        return events_.subscribe(R"(["window","workspace"])", ipcTimeoutMs_);
    };
    if (broken_ || !awaitEvents(events_, subscribe, timeoutMs, ipcTimeoutMs_))
        Backend::awaitChange(timeoutMs);
}

Reason SwayBackend::failure() {
    if (!broken_) return {};
    return {Reason::Code::peerLost, "sway", "sway's IPC socket no longer answers"};
}

} // namespace winsys::sway
