// SPDX-License-Identifier: MIT
// sway_backend.cpp: reads sway's tree into views and carries the operations out as commands.
#include "sway_backend.h"

#include "text/utf8.h"
#include "winsys/window_id.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>
#include <unordered_map>

namespace winsys::sway {

namespace {

using Json = nlohmann::json;

// sway copies titles and classes into its JSON as the programs set them, and X11 programs
// may set bytes that are no UTF-8, which a JSON parser refuses. Each such byte is carried
// through the parser as a code point of its own at the top of the last private-use plane
// (U+10FF00 + byte) and turned back into that byte afterwards. A tree without such bytes is
// left as it is, so its private-use characters stay characters.
constexpr char32_t kByteBase = 0x10FF00;

// True when it had to carry bytes through (and out holds the carried text).
bool carryBytes(const std::string& text, std::string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = text::sequenceAt(text, i);
        if (n == 0) break;
        i += n;
    }
    if (i == text.size()) return false;
    out.assign(text, 0, i);
    while (i < text.size()) {
        if (const std::size_t n = text::sequenceAt(text, i)) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        text::append(out, kByteBase + static_cast<unsigned char>(text[i++]));
    }
    return true;
}

// The bytes carried through, back in place.
void restoreBytes(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        if (i + 3 < text.size() && at(i) == 0xF4 && at(i + 1) == 0x8F &&
            (at(i + 2) & 0xFC) == 0xBC && (at(i + 3) & 0xC0) == 0x80) {
            out += static_cast<char>(((at(i + 2) & 0x03) << 6) | (at(i + 3) & 0x3F));
            i += 4;
        } else {
            out += text[i++];
        }
    }
    text = std::move(out);
}

std::int64_t integer(const Json& node, const char* key) {
    const auto it = node.find(key);
    return it != node.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

bool flag(const Json& node, const char* key) {
    const auto it = node.find(key);
    return it != node.end() && it->is_boolean() && it->get<bool>();
}

bool text(const Json& node, const char* key, std::string& out) {
    const auto it = node.find(key);
    if (it == node.end() || !it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

const Json& children(const Json& node, const char* key) {
    static const Json none = Json::array();
    const auto it = node.find(key);
    return it != node.end() && it->is_array() ? *it : none;
}

std::int32_t clampInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Views are the leaves sway made for a client; only they carry a "shell".
bool isView(const Json& node) {
    return node.is_object() && node.contains("shell");
}

View viewFrom(const Json& node, bool floating, const Identity& own) {
    View v;
    v.conId = integer(node, "id");
    v.pid = integer(node, "pid");
    v.hasTitle = text(node, "name", v.title);
    v.hasClass = text(node, "app_id", v.className);
    // Qt gives the utility's Wayland windows its desktop file's name as their app_id; the
    // list knows its own main window by the class the form has on every platform.
    if (v.hasClass) v.className = own.classOf(v.className);
    if (!v.hasClass) {
        const auto props = node.find("window_properties");
        if (props != node.end() && props->is_object())
            v.hasClass = text(*props, "class", v.className);
    }
    v.visible = flag(node, "visible");
    v.focused = flag(node, "focused");
    v.fullscreen = integer(node, "fullscreen_mode") != 0;
    v.floating = floating;
    std::int64_t x = 0, y = 0, w = 0, h = 0, title = 0;
    if (const auto r = node.find("rect"); r != node.end() && r->is_object()) {
        x = integer(*r, "x");
        y = integer(*r, "y");
        w = integer(*r, "width");
        h = integer(*r, "height");
    }
    if (const auto d = node.find("deco_rect"); d != node.end() && d->is_object())
        title = integer(*d, "height");
    v.frame = {clampInt32(x), clampInt32(y - title), clampInt32(x + w), clampInt32(y + h)};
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

void collectTiled(const Json& node, bool floating, const Identity& own, std::vector<View>& out) {
    if (isView(node)) {
        out.push_back(viewFrom(node, floating, own));
        return;
    }
    for (const Json* child : inFocusOrder(node, "nodes"))
        collectTiled(*child, floating, own, out);
}

void collectWorkspace(const Json& workspace, const Identity& own, std::vector<View>& out) {
    const std::size_t first = out.size();
    // Floating windows are drawn in list order, so the last one is on top.
    const Json& floating = children(workspace, "floating_nodes");
    for (auto it = floating.rbegin(); it != floating.rend(); ++it)
        collectTiled(*it, true, own, out);
    for (const Json* child : inFocusOrder(workspace, "nodes"))
        collectTiled(*child, false, own, out);
    // A fullscreen view covers everything else on its workspace.
    std::stable_partition(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                          [](const View& v) { return v.fullscreen; });
}

} // namespace

bool parseTree(const std::string& json, std::vector<View>& out, const Identity& own) {
    out.clear();
    std::string carried;
    const bool carriedBytes = carryBytes(json, carried);
    const Json root = Json::parse(carriedBytes ? carried : json, nullptr, false);
    if (!root.is_object() || root.value("type", "") != "root") return false;

    std::vector<const Json*> shown, hidden, scratchpad;
    for (const Json* output : inFocusOrder(root, "nodes")) {
        std::string outputName, current;
        text(*output, "name", outputName);
        text(*output, "current_workspace", current);
        for (const Json* workspace : inFocusOrder(*output, "nodes")) {
            std::string name;
            text(*workspace, "name", name);
            if (outputName == "__i3")
                scratchpad.push_back(workspace);
            else if (name == current)
                shown.push_back(workspace);
            else
                hidden.push_back(workspace);
        }
    }
    for (const auto* group : {&shown, &hidden, &scratchpad})
        for (const Json* workspace : *group)
            collectWorkspace(*workspace, own, out);
    if (carriedBytes) {
        for (View& v : out) {
            restoreBytes(v.title);
            restoreBytes(v.className);
        }
    }
    return true;
}

std::unique_ptr<SwayBackend> SwayBackend::open(std::string* error, const Identity& own) {
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path) {
        if (error) *error = "SWAYSOCK is not set, so this is no sway session.";
        return nullptr;
    }
    return openAt(path, error, own);
}

std::unique_ptr<SwayBackend> SwayBackend::openAt(const std::string& path, std::string* error,
                                                 const Identity& own) {
    std::unique_ptr<SwayBackend> b(new SwayBackend(own));
    if (!b->ipc_.connect(path, error)) return nullptr;
    std::string reply;
    if (!b->ipc_.call(Message::GetVersion, "", reply, b->ipcTimeoutMs_) ||
        !Json::parse(reply, nullptr, false).contains("human_readable")) {
        if (error) *error = "The socket " + path + " does not answer as sway's IPC does.";
        return nullptr;
    }
    return b;
}

Handle SwayBackend::handleOf(std::int64_t conId) {
    return conId > 0 ? handles_.handleOf(conId) : 0;
}

std::int64_t SwayBackend::conIdOf(Handle window) const {
    const std::int64_t* conId = handles_.idOf(window);
    return conId ? *conId : 0;
}

bool SwayBackend::readTree(std::vector<View>& out) {
    out.clear();
    if (broken_) return false;
    std::string reply;
    if (!ipc_.call(Message::GetTree, "", reply, ipcTimeoutMs_)) {
        // A late or garbled reply closes the connection; only a socket nobody listens on
        // any more means sway has gone.
        if (!ipc_.connected() && !ipc_.connect(ipc_.path(), nullptr)) broken_ = true;
        return false;
    }
    return parseTree(reply, out, own_);
}

bool SwayBackend::viewOf(Handle window, View& out, bool fresh) {
    if (const auto* snapshot = snapshot_.current(); snapshot && !fresh) {
        const auto it = snapshot->find(window);
        if (it == snapshot->end()) return false;
        out = it->second;
        return true;
    }
    const std::int64_t conId = conIdOf(window);
    if (conId == 0) return false;
    std::vector<View> views;
    if (!readTree(views)) return false;
    for (const View& v : views)
        if (v.conId == conId) {
            out = v;
            return true;
        }
    return false;
}

bool SwayBackend::enumerate(EnumCallback visit, std::intptr_t param) {
    std::vector<View> views;
    if (!visit || !readTree(views)) return false;
    std::vector<Handle> order;
    std::unordered_map<Handle, View> snapshot;
    order.reserve(views.size());
    snapshot.reserve(views.size());
    for (const View& v : views) {
        const Handle h = handleOf(v.conId);
        if (h == 0 || !snapshot.emplace(h, v).second) continue;
        order.push_back(h);
    }
    const auto held = snapshot_.hold(snapshot);
    for (Handle h : order)
        if (visit(h, param) == 0) break;
    return true;
}

bool SwayBackend::title(Handle window, std::string& out) {
    View v;
    if (!viewOf(window, v) || !v.hasTitle) return false;
    out = v.title;
    return true;
}

bool SwayBackend::className(Handle window, std::string& out) {
    View v;
    if (!viewOf(window, v) || !v.hasClass) return false;
    out = v.className;
    return true;
}

bool SwayBackend::iconic(Handle) {
    return false; // sway cannot minimise; the scratchpad counts as hidden instead
}

bool SwayBackend::visible(Handle window) {
    View v;
    return viewOf(window, v) && v.visible;
}

Handle SwayBackend::find(const char* className, const std::string& title) {
    std::vector<View> views;
    if (!readTree(views)) return 0;
    for (const View& v : views) {
        if (!v.hasTitle || v.title != title) continue;
        if (className && (!v.hasClass || v.className != className)) continue;
        return handleOf(v.conId);
    }
    return 0;
}

bool SwayBackend::frame(Handle window, Rect& out) {
    View v;
    if (!viewOf(window, v, true)) return false;
    out = v.frame;
    return true;
}

bool SwayBackend::command(const std::string& text) {
    std::string reply;
    if (broken_ || !ipc_.call(Message::RunCommand, text, reply, ipcTimeoutMs_)) return false;
    const Json results = Json::parse(reply, nullptr, false);
    if (!results.is_array() || results.empty()) return false;
    for (const Json& r : results)
        if (!r.is_object() || !flag(r, "success")) return false;
    return true;
}

template <class Done> bool SwayBackend::settle(Handle window, Done done) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(settleTimeoutMs_);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        View v;
        if (viewOf(window, v, true) && done(v)) return true;
        if (broken_ || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    if (settleTimeoutMs_ > 0) ++settleGiveUps_;
    return false;
}

bool SwayBackend::moveResize(Handle window, int x, int y, int width, int height, bool /*repaint*/) {
    View v;
    if (!viewOf(window, v, true)) return false;
    // A tiled window's size belongs to the layout, so it floats first. sway keeps a floating
    // window's centre when it resizes it, so the position comes last.
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    const std::string con = "[con_id=" + std::to_string(v.conId) + "] ";
    const std::string place = con + "floating enable, resize set width " + std::to_string(w) +
                              " px height " + std::to_string(h) + " px, move absolute position " +
                              std::to_string(x) + " px " + std::to_string(y) + " px";
    if (!command(place)) return false;
    if (settleTimeoutMs_ <= 0) return true;

    // sway gives a floating window the size of whatever its client draws next. A client
    // still drawing a size the tiled layout gave it moments ago then undoes the resize, so
    // the frame must also hold a while, and is asked for again (a few times) if it drifts.
    using Clock = std::chrono::steady_clock;
    const Rect target{x, y, farEdge(x, w), farEdge(y, h)};
    const auto deadline = Clock::now() + std::chrono::milliseconds(settleTimeoutMs_);
    // A window that was tiled has just had the layout's configures too: it holds longer.
    const auto quiet = std::chrono::milliseconds(v.floating ? settleQuietMs_ : 3 * settleQuietMs_);
    bool reached = false;
    Clock::time_point reachedAt{};
    int resends = 0;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        View now;
        if (!viewOf(window, now, true)) break; // it went away meanwhile
        const auto t = Clock::now();
        if (now.frame == target) {
            if (!reached) reachedAt = t;
            reached = true;
            if (t - reachedAt >= quiet) return true;
        } else if (reached) {
            reached = false;
            if (resends++ < 3 && !command(place)) break;
        }
        if (t >= deadline || broken_) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
    if (!reached) ++settleGiveUps_;
    return true;
}

bool SwayBackend::raise(Handle window) {
    View v;
    if (!viewOf(window, v, true)) return false;
    if (!command("[con_id=" + std::to_string(v.conId) + "] focus")) return false;
    if (settleTimeoutMs_ > 0) settle(window, [](const View& now) { return now.focused; });
    return true;
}

// --- stable ids -------------------------------------------------------------------------------

// sway's con_id, as its own commands ([con_id=...]) name a window.
std::string SwayBackend::windowId(Handle window) {
    const std::int64_t conId = conIdOf(window);
    return conId > 0 ? std::to_string(conId) : std::string();
}

Handle SwayBackend::windowById(const std::string& id) {
    const auto number = idNumber(id);
    if (!number || *number > static_cast<std::uint64_t>(INT64_MAX)) return 0;
    std::vector<View> views;
    if (!readTree(views)) return 0;
    for (const View& v : views)
        if (v.conId == static_cast<std::int64_t>(*number)) return handleOf(v.conId);
    return 0;
}

} // namespace winsys::sway
