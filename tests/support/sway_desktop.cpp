// SPDX-License-Identifier: MIT
// sway_desktop.cpp: starts the test window clients and reads sway's tree for the sway tests.
#include "sway_desktop.h"

#include "tests/support/escape.h"

#include <nlohmann/json.hpp>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace swaytest {

namespace {
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using testsupport::escape;
using testsupport::HelperProcess;

// The test desktop reads no text from the tree, and titles may hold bytes that are no UTF-8,
// which the parser refuses; so every non-ASCII byte becomes a plain one first.
Json parsed(std::string reply) {
    for (char& c : reply)
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    // A reply that still fails to parse throws nlohmann's parse exception.
    return Json::parse(reply);
}

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("sway test desktop: " + what);
}

// Returns 0 when the object or the key is absent or not an integer, so a node without a rect gives
// zeros instead of throwing.
int number(const Json& node, const char* object, const char* key) {
    const auto o = node.find(object);
    if (o == node.end() || !o->is_object()) return 0;
    const auto v = o->find(key);
    return v != o->end() && v->is_number_integer() ? v->get<int>() : 0;
}

// here carries the name of the nearest enclosing workspace. floating turns true below any
// floating_nodes list and stays true at deeper levels.
void walk(const Json& node, const std::string& workspace, bool floating,
          std::map<std::int64_t, Seen>& out) {
    std::string here = workspace;
    if (node.value("type", "") == "workspace") here = node.value("name", "");
    // Only nodes with a shell key are taken as windows; workspaces and split containers are only
    // walked through.
    if (node.contains("shell")) {
        Seen s;
        s.conId = node.value("id", std::int64_t{0});
        s.pid = node.value("pid", std::int64_t{0});
        if (const auto t = node.find("name"); t != node.end() && t->is_string()) s.title = *t;
        // app_id wins; a node whose app_id is not a string falls back to window_properties.class.
        if (const auto a = node.find("app_id"); a != node.end() && a->is_string()) {
            s.className = *a;
        } else if (const auto p = node.find("window_properties"); p != node.end()) {
            if (const auto c = p->find("class"); c != p->end() && c->is_string()) s.className = *c;
        }
        s.workspace = here;
        s.visible = node.value("visible", false);
        s.focused = node.value("focused", false);
        s.floating = floating;
        const int x = number(node, "rect", "x"), y = number(node, "rect", "y");
        // outer reaches up by the title height. Example: rect {x 100, y 200, w 300, h 150} with a
        // 20-pixel deco_rect gives {100, 180, 400, 350}.
        const int title = number(node, "deco_rect", "height");
        s.outer = {x, y - title, x + number(node, "rect", "width"),
                   y + number(node, "rect", "height")};
        s.contentWidth = number(node, "window_rect", "width");
        s.contentHeight = number(node, "window_rect", "height");
        // Keyed by con id, so a later node with the same id replaces an earlier one.
        out[s.conId] = s;
    }
    // kind[0] == 'f' singles out floating_nodes.
    for (const char* kind : {"nodes", "floating_nodes"})
        if (const auto c = node.find(kind); c != node.end() && c->is_array())
            for (const Json& child : *c)
                walk(child, here, floating || kind[0] == 'f', out);
}
} // namespace

SwayDesktop::SwayDesktop() {
    const char* sock = std::getenv("SWAYSOCK");
    std::string error;
    // When SWAYSOCK is unset, connect is never called and error stays as declared.
    if (!sock || !ipc_.connect(sock, &error)) fail("no sway session: " + error);
}

SwayDesktop::~SwayDesktop() {
    clear();
    if (x_) xcb_disconnect(x_);
}

// Compares the size the client really has with sway's window_rect. If either the record or the
// tree entry is missing, or the size cannot be read, the answer is false.
bool SwayDesktop::clientFollows(std::int64_t conId) {
    const auto it = made_.find(conId);
    const auto s = seen(conId);
    if (it == made_.end() || !s) return false;
    int w = -1, h = -1;
    if (it->second.kind == Kind::Wayland) {
        // Expects "ok W H"; a reply that does not parse leaves -1, which never matches.
        std::istringstream answer(it->second.client->ask("size " + it->second.id));
        std::string ok;
        answer >> ok >> w >> h;
    } else {
        // The X connection opens on the first XWayland query and is kept until the destructor.
        if (!x_) x_ = xcb_connect(nullptr, nullptr);
        // Base 0 accepts testclient's ids in decimal or 0x hex.
        const auto window = static_cast<xcb_window_t>(std::stoul(it->second.id, nullptr, 0));
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(x_, xcb_get_geometry(x_, window), nullptr);
        if (g) {
            w = g->width;
            h = g->height;
        }
        std::free(g);
    }
    return w == s->contentWidth && h == s->contentHeight;
}

std::shared_ptr<HelperProcess> SwayDesktop::client(Kind kind) {
    // One client per kind, shared by every window of that kind made here.
    auto& slot = kind == Kind::Wayland ? wayland_ : xwayland_;
    if (!slot) {
        slot = kind == Kind::Wayland
                   ? std::make_shared<HelperProcess>(WAYLAND_TESTWINDOW_PATH,
                                                     HelperProcess::Options{{"DISPLAY"}})
                   : std::make_shared<HelperProcess>(TESTCLIENT_PATH,
                                                     HelperProcess::Options{{"WAYLAND_DISPLAY"}});
    }
    return slot;
}

void SwayDesktop::hang(std::int64_t conId) {
    const auto it = made_.find(conId);
    if (it == made_.end()) fail("hang of a window not made here");
    const std::shared_ptr<HelperProcess> c = it->second.client;
    // Emptying the slot makes client() start a fresh helper for later windows. The made_ entries
    // still hold the hung one through their shared_ptr.
    c->hang();
    if (wayland_ == c) wayland_.reset();
    if (xwayland_ == c) xwayland_.reset();
}

bool SwayDesktop::run(const std::string& command) {
    std::string reply;
    // Parsed without exceptions: bad JSON yields a discarded value, which is no array and so gives
    // false.
    if (!ipc_.call(winsys::i3ipc::Message::RunCommand, command, reply, 10000)) return false;
    const Json r = Json::parse(reply, nullptr, false);
    // An empty reply array also counts as failure.
    if (!r.is_array() || r.empty()) return false;
    for (const Json& part : r)
        if (!part.value("success", false)) return false;
    return true;
}

// Each call fetches and walks the whole tree again.
std::optional<Seen> SwayDesktop::seen(std::int64_t conId) {
    std::string reply;
    if (!ipc_.call(winsys::i3ipc::Message::GetTree, "", reply, 10000)) fail("get_tree failed");
    std::map<std::int64_t, Seen> all;
    walk(parsed(reply), "", false, all);
    const auto it = all.find(conId);
    if (it == all.end()) return std::nullopt;
    return it->second;
}

std::vector<Seen> SwayDesktop::all() {
    std::string reply;
    if (!ipc_.call(winsys::i3ipc::Message::GetTree, "", reply, 10000)) fail("get_tree failed");
    std::map<std::int64_t, Seen> found;
    walk(parsed(reply), "", false, found);
    std::vector<Seen> out;
    for (auto& [id, s] : found)
        out.push_back(std::move(s));
    return out;
}

std::set<std::int64_t> SwayDesktop::viewIds() {
    std::string reply;
    if (!ipc_.call(winsys::i3ipc::Message::GetTree, "", reply, 10000)) fail("get_tree failed");
    std::map<std::int64_t, Seen> all;
    walk(parsed(reply), "", false, all);
    std::set<std::int64_t> ids;
    for (const auto& [id, s] : all)
        ids.insert(id);
    return ids;
}

// done is checked before the deadline, so a condition that already holds returns true even with a
// timeout of 0. Each 5 ms poll is a full get_tree.
bool SwayDesktop::waitFor(std::int64_t conId,
                          const std::function<bool(const std::optional<Seen>&)>& done,
                          int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done(seen(conId))) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::int64_t SwayDesktop::make(Kind kind, const std::string& title, const std::string& className,
                               const std::optional<winsys::Rect>& frame, const std::string& keys) {
    // The new window is any con id missing from this snapshot; if several appear, the highest id
    // wins.
    const std::set<std::int64_t> before = viewIds();
    // Without a frame the size is 200 by 150.
    const int w = frame ? frame->Right - frame->Left : 200;
    const int h = frame ? frame->Bottom - frame->Top : 150;
    // keys are appended unchanged, so they must begin with a space.
    const std::string size = " w=" + std::to_string(w) + " h=" + std::to_string(h) + keys;
    const std::shared_ptr<HelperProcess> maker = client(kind);
    const std::string answer =
        maker->ask("create name=" + escape(title) + " class=" + escape(className) + size);
    // The answer must begin with "ok "; what follows is the client's own id.
    if (answer.rfind("ok ", 0) != 0) fail("the client refused a window: " + answer);
    const std::string id = answer.substr(3);

    std::int64_t conId = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The hide and show remap is retried every 3 s, for XWayland only.
    auto remapAt = Clock::now() + std::chrono::seconds(3);
    while (conId == 0) {
        for (std::int64_t c : viewIds())
            if (!before.count(c)) conId = c;
        if (conId != 0) break;
        if (Clock::now() >= deadline) fail("sway never mapped '" + title + "'");
        // Under load, sway now and then never takes on an X11 window that XWayland has
        // mapped, however long one waits or the client draws; mapping it once more does.
        if (kind == Kind::XWayland && Clock::now() >= remapAt) {
            std::fprintf(stderr, "sway test desktop: mapping '%s' again\n", escape(title).c_str());
            if (maker->ask("hide " + id) != "ok" || maker->ask("show " + id) != "ok")
                fail("the client could not map '" + title + "' again");
            remapAt = Clock::now() + std::chrono::seconds(3);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Recorded before settling, so clear can still destroy the window when a later step fails.
    made_[conId] = {kind, maker, id};

    // A client still busy with the tiled size it was mapped at would, on drawing it, blow a
    // floating frame up to that size again; so it first settles there.
    if (!waitFor(conId, [&](const std::optional<Seen>&) { return clientFollows(conId); }))
        fail("'" + title + "' never took its first size");
    const std::string con = SwayDesktop::con(conId);
    // Example: frame {100, 50, 500, 350} with con id 7 gives "[con_id=7] floating enable, resize
    // set width 400 px height 300 px, move absolute position 100 px 50 px".
    const std::string place = con + "floating enable, resize set width " + std::to_string(w) +
                              " px height " + std::to_string(h) + " px, move absolute position " +
                              std::to_string(frame ? frame->Left : 0) + " px " +
                              std::to_string(frame ? frame->Top : 0) + " px";
    // Settled: focused, placed, and the client has taken the size sway gave it. A client
    // that drew an older size meanwhile has undone the placing, which is then asked again.
    bool settled = false;
    // Up to five attempts; each one places again, focuses again and waits up to 3000 ms.
    for (int attempt = 0; attempt < 5 && !settled; ++attempt) {
        if (frame && !run(place)) fail("sway refused to place '" + title + "'");
        if (!run(con + "focus")) fail("sway refused to focus '" + title + "'");
        settled = waitFor(
            conId,
            [&](const std::optional<Seen>& s) {
                // Without a frame, only focus and the client's size are checked.
                return s && s->focused && (!frame || s->outer == *frame) && clientFollows(conId);
            },
            3000);
        // A late drawing of the old size can still undo it: it must also hold a while.
        if (settled && frame) {
            // The frame must hold for 300 ms, polled every 10 ms. One miss clears settled and
            // starts the next attempt.
            const auto until = Clock::now() + std::chrono::milliseconds(300);
            while (settled && Clock::now() < until) {
                const auto s = seen(conId);
                settled = s && s->outer == *frame;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    if (!settled) fail("'" + title + "' never settled");
    return conId;
}

void SwayDesktop::retitle(std::int64_t conId, const std::string& title) {
    const auto it = made_.find(conId);
    if (it == made_.end()) fail("retitle of a window not made here");
    const std::string answer =
        it->second.client->ask("retitle " + it->second.id + " " + escape(title));
    // Only the prefix "ok" is required here, with no space after it.
    if (answer.rfind("ok", 0) != 0) fail("retitle refused: " + answer);
}

// Ids not made here are ignored. The entry is erased before anything else, so a failed wait does
// not leave it for clear to try again.
void SwayDesktop::destroy(std::int64_t conId) {
    const auto it = made_.find(conId);
    if (it == made_.end()) return;
    const Made m = it->second;
    made_.erase(it);
    // A hung client cannot answer, so it is killed, which takes all of its windows with it.
    if (m.client->hung())
        m.client->kill();
    else
        m.client->ask("destroy " + m.id);
    // Waits with the default 60 s for the window to leave the tree.
    if (!waitFor(conId, [](const std::optional<Seen>& s) { return !s; }))
        fail("a destroyed window stayed in the tree");
}

pid_t SwayDesktop::processOf(std::int64_t conId) const {
    const auto it = made_.find(conId);
    return it != made_.end() ? it->second.client->pid() : 0;
}

void SwayDesktop::clear() {
    // Each destroy erases its entry, so the loop ends; windows go in ascending con id order.
    while (!made_.empty())
        destroy(made_.begin()->first);
}

} // namespace swaytest
