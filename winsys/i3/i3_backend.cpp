// SPDX-License-Identifier: MIT
// i3_backend.cpp: finds a window's con in i3's tree and carries moves and raises out as commands.
#include "i3_backend.h"

#include "winsys/json/lenient_json.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace winsys::i3 {

namespace {

namespace field = winsys::json;
using field::Json;

std::int64_t integer(const Json& node, const char* key) {
    return field::integer(node, key).value_or(0);
}

bool collect(const Json& node, int depth, std::vector<Con>& out) {
    if (!node.is_object() || depth > i3ipc::kMaxTreeDepth) return false;
    const std::int64_t window = integer(node, "window");
    if (window > 0 && window <= UINT32_MAX) {
        Con c;
        c.conId = integer(node, "id");
        c.window = static_cast<Handle>(window);
        const std::string floating = field::text(node, "floating").value_or("");
        c.floating = floating == "user_on" || floating == "auto_on";
        if (const Json* r = field::object(node, "rect")) c.frame = field::rectOfIntegers(*r);
        if (c.conId > 0) out.push_back(c);
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
        const Json* kids = field::array(node, key);
        if (!kids) continue;
        for (const Json& kid : *kids)
            if (!collect(kid, depth + 1, out)) return false;
    }
    return true;
}

std::string px(std::int64_t v) {
    return std::to_string(v) + " px";
}

} // namespace

bool parseTree(const std::string& json, std::vector<Con>& out) {
    out.clear();
    // i3 copies classes and instances into its JSON as the programs set them, which need not
    // be UTF-8.
    const auto root = field::parseLenient(json);
    if (!root || field::text(*root, "type") != "root") return false;
    if (!collect(*root, 0, out)) {
        out.clear();
        return false;
    }
    return true;
}

std::unique_ptr<I3Backend> I3Backend::open(WhyNot why) {
    auto x11 = x11::X11Backend::open(nullptr, why);
    if (!x11) return nullptr;
    return open(x11, why);
}

std::unique_ptr<I3Backend> I3Backend::open(std::unique_ptr<x11::X11Backend>& display, WhyNot why) {
    // The root names the socket of the i3 that manages this very display; I3SOCK may be left
    // over from another session (or name sway's socket, which sway sets it to).
    std::string path;
    if (!display->rootText("I3_SOCKET_PATH", path) || path.empty()) {
        const char* variable = std::getenv("I3SOCK");
        if (!variable || !*variable) {
            why.say(Reason::Code::notThisSession,
                    "no i3 manages this display (the root window has no I3_SOCKET_PATH, and "
                    "I3SOCK is not set).");
            return nullptr;
        }
        path = variable;
    }
    std::unique_ptr<I3Backend> b(new I3Backend(std::move(display)));
    i3ipc::Version version;
    bool isI3 = b->ipc_.handshake(path, "i3", b->ipcTimeoutMs_, version, why);
    if (isI3 && version.variant == "sway") {
        why.say(Reason::Code::protocolWrong, "The socket " + path + " is sway's, not i3's.");
        isI3 = false;
    }
    if (!isI3) {
        display = std::move(b->x11_);
        return nullptr;
    }
    return b;
}

bool I3Backend::readTree(std::vector<Con>& out) {
    std::string reply;
    // A late or garbled reply closes the connection, and the next call connects again: an
    // i3 that restarted in place answers on the same socket.
    return ipc_.call(i3ipc::Message::GetTree, "", reply, ipcTimeoutMs_) && parseTree(reply, out);
}

bool I3Backend::conOf(Handle window, Con& out) {
    if (window == 0) return false;
    std::vector<Con> fresh;
    const std::vector<Con>* cons = &fresh;
    if (const Tree* held = tree_.current()) {
        // One get_tree for the whole enumeration, however many frames it reads; an i3 that
        // did not answer is not asked again until a command has gone through.
        if (!held->read || held->after != commands_) {
            held->answered = readTree(held->cons);
            held->read = true;
            held->after = commands_;
        }
        if (!held->answered) return false;
        cons = &held->cons;
    } else if (!readTree(fresh)) {
        return false;
    }
    for (const Con& c : *cons)
        if (c.window == window) {
            out = c;
            return true;
        }
    return false;
}

bool I3Backend::command(const std::string& text) {
    // Whatever i3 ran or half ran, a tree read before no longer shows it.
    ++commands_;
    return ipc_.command(text, ipcTimeoutMs_);
}

bool I3Backend::enumerate(EnumCallback visit, std::intptr_t param) {
    const Tree tree;
    const auto hold = tree_.hold(tree);
    return x11_->enumerate(visit, param);
}

bool I3Backend::title(Handle window, std::string& out) {
    return x11_->title(window, out);
}

bool I3Backend::className(Handle window, std::string& out) {
    return x11_->className(window, out);
}

// i3 cannot minimise; a window in the scratchpad or on a workspace not shown is withdrawn or
// carries _NET_WM_STATE_HIDDEN, which the X11 backend reads.
bool I3Backend::iconic(Handle window) {
    return x11_->iconic(window);
}

bool I3Backend::visible(Handle window) {
    return x11_->visible(window);
}

Handle I3Backend::find(const char* className, const std::string& title) {
    return x11_->find(className, title);
}

x11::Extents I3Backend::shadowsOf(Handle window, const Con& c) {
    x11::Geometry g;
    if (!x11_->geometry(window, g) || !g.shadows.any()) return {};
    // Where i3 draws a border or a title bar around the window, that is what the user sees.
    const bool bare = c.frame.Left == g.x - g.border && c.frame.Top == g.y - g.border &&
                      c.frame.Right == g.x + g.width + g.border &&
                      c.frame.Bottom == g.y + g.height + g.border;
    return bare ? g.shadows : x11::Extents{};
}

bool I3Backend::frame(Handle window, Rect& out) {
    Con c;
    if (!conOf(window, c)) return x11_->frame(window, out);
    const x11::Extents s = shadowsOf(window, c);
    out = {farEdge(c.frame.Left, field::toInt32(s.left)),
           farEdge(c.frame.Top, field::toInt32(s.top)),
           farEdge(c.frame.Right, -field::toInt32(s.right)),
           farEdge(c.frame.Bottom, -field::toInt32(s.bottom))};
    return true;
}

bool I3Backend::moveResize(Handle window, int x, int y, int width, int height, bool repaint) {
    clearRefusal();
    // i3 puts a dock in a dock area of its own, and its tree says so only through the type
    // the window set, which the X server has as it was set.
    if (x11_->desktopsOwn(window)) return refused(Refusal::DesktopWindow);
    Con c;
    if (!conOf(window, c)) return x11_->moveResize(window, x, y, width, height, repaint);
    // A tiled window's size belongs to the layout, so it floats first; the size comes before
    // the position, as i3 may move a floating window it resizes. i3 runs the whole command
    // and draws the result before it answers, so the frame is there when this returns. The
    // con holds the shadows a window draws around what the user sees. X11 keeps positions in
    // 16 bits and has no empty sizes.
    const x11::Extents s = shadowsOf(window, c);
    const std::int64_t w =
        std::clamp<std::int64_t>(width + s.left + s.right, s.left + s.right + 1, INT16_MAX);
    const std::int64_t h =
        std::clamp<std::int64_t>(height + s.top + s.bottom, s.top + s.bottom + 1, INT16_MAX);
    const std::int64_t left = std::clamp<std::int64_t>(x - s.left, INT16_MIN, INT16_MAX);
    const std::int64_t top = std::clamp<std::int64_t>(y - s.top, INT16_MIN, INT16_MAX);
    return command("[con_id=" + std::to_string(c.conId) + "] floating enable, resize set " + px(w) +
                   " " + px(h) + ", move position " + px(left) + " " + px(top));
}

bool I3Backend::raise(Handle window) {
    clearRefusal();
    if (x11_->desktopsOwn(window)) return refused(Refusal::DesktopWindow);
    Con c;
    if (!conOf(window, c)) return x11_->raise(window);
    // i3 raises a window only by focusing it; a tiled one stays below the floating ones.
    return command("[con_id=" + std::to_string(c.conId) + "] focus");
}

// The X11 window id, as i3's own commands ([id=...]) and the X11 tools name a window.
std::string I3Backend::windowId(Handle window) {
    return x11_->windowId(window);
}

Handle I3Backend::windowById(const std::string& id) {
    return x11_->windowById(id);
}

} // namespace winsys::i3
