// SPDX-License-Identifier: MIT
// wayfire_backend.cpp: reads Wayfire's views into windows and carries the operations out as
// window-rules requests.
#include "wayfire_backend.h"

#include "winsys/change_events.h"
#include "winsys/settle.h"
#include "winsys/x11/geometry.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace winsys::wayfire {

namespace {

namespace field = winsys::json;

constexpr char kListViews[] = "window-rules/list-views";
constexpr char kListOutputs[] = "window-rules/list-outputs";
constexpr char kConfigureView[] = "window-rules/configure-view";
constexpr char kFocusView[] = "window-rules/focus-view";
constexpr char kWatch[] = "window-rules/events/watch";

// What may change the list or its active window; Wayfire then sends nothing else there.
const char* const kViewEvents[] = {
    "view-mapped",           "view-unmapped",  "view-title-changed",     "view-app-id-changed",
    "view-focused",          "view-minimized", "view-workspace-changed", "view-wset-changed",
    "wset-workspace-changed"};

// Views the list leaves out: the desktop's own (role "desktop-environment": panels,
// backgrounds, docks, the lock screen), X11 menus and tooltips (role "unmanaged"), and any
// view on a layer-shell layer.
bool managed(const Json& v) {
    return field::text(v, "role").value_or("") == "toplevel" &&
           field::text(v, "layer").value_or("") == "workspace";
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

Rect shifted(const Rect& r, std::int32_t dx, std::int32_t dy) {
    const std::int32_t x = field::toInt32(std::int64_t{r.Left} + dx);
    const std::int32_t y = field::toInt32(std::int64_t{r.Top} + dy);
    return {x, y, farEdge(x, widthOf(r)), farEdge(y, heightOf(r))};
}

// Each XWayland view gets the X11 client of its process whose window is where the view's
// client surface is. Windows of one program on top of each other (a dock over the desktop it
// draws) are told apart by their titles as the X server has them, read in one more batch only
// then; where that leaves several alike, none is taken, and those views keep the names
// Wayfire reports.
void pairX11(std::vector<View>& views, const std::vector<xwayland::XWaylandNames::Client>& x11,
             xwayland::XWaylandNames& names) {
    using Client = xwayland::XWaylandNames::Client;
    const auto alike = [](const View& v, const Client& c) {
        return v.pid > 0 && c.pid == v.pid && c.frame == v.client;
    };
    const auto twins = [&](const View& v, bool sameTitle) {
        return std::count_if(views.begin(), views.end(), [&](const View& other) {
            return other.pid == v.pid && other.client == v.client &&
                   (!sameTitle || other.title == v.title);
        });
    };
    std::vector<std::pair<View*, std::vector<const Client*>>> unsure;
    for (View& v : views) {
        std::vector<const Client*> candidates;
        for (const Client& c : x11)
            if (alike(v, c)) candidates.push_back(&c);
        if (candidates.size() == 1 && twins(v, false) == 1)
            v.x11 = candidates.front()->window;
        else if (!candidates.empty() && twins(v, true) == 1)
            unsure.emplace_back(&v, std::move(candidates));
    }
    if (unsure.empty()) return;
    std::vector<std::uint32_t> ids;
    for (const auto& [v, candidates] : unsure)
        for (const Client* c : candidates)
            ids.push_back(c->window);
    const std::vector<xwayland::XWaylandNames::Names> read = names.read(ids);
    std::size_t k = 0;
    for (const auto& [v, candidates] : unsure) {
        const Client* match = nullptr;
        int titled = 0;
        for (const Client* c : candidates) {
            const auto& n = read[k++];
            if (n.hasTitle && n.title == v->title) ++titled, match = c;
        }
        if (titled == 1) v->x11 = match->window;
    }
}

} // namespace

bool parseViews(const Json& views, const Json& outputs, std::vector<View>& out,
                const Identity& own) {
    out.clear();
    if (!views.is_array() || !outputs.is_array()) return false;
    // Each output's place in the layout and its size: a view's geometry is relative to its
    // output's current workspace.
    std::unordered_map<std::int64_t, Rect> screens;
    for (const Json& o : outputs)
        if (const Json* g = field::object(o, "geometry"))
            screens.emplace(field::integer(o, "id").value_or(-1), field::rectOfIntegers(*g));
    for (const Json& v : views) {
        if (!v.is_object()) return false;
        const std::int64_t id = field::integer(v, "id").value_or(0);
        // Wayfire's ids are 32 bits; any other is none it could be asked about.
        if (id <= 0 || id > std::numeric_limits<std::uint32_t>::max()) continue;
        // An unmapped view (an X11 window withdrawn) is no window on the screen.
        if (!managed(v) || !field::flag(v, "mapped").value_or(false)) continue;
        View w;
        w.id = id;
        w.pid = field::processId(v, "pid").value_or(0);
        w.active = field::flag(v, "activated").value_or(false);
        w.title = field::text(v, "title").value_or("");
        w.className = std::string(own.classOf(field::text(v, "app-id").value_or("")));
        w.minimised = field::flag(v, "minimized").value_or(false);
        w.focused = field::integer(v, "last-focus-timestamp").value_or(0);
        const Json* frame = field::object(v, "geometry");
        const Json* client = field::object(v, "base-geometry");
        const Rect local = frame ? field::rectOfIntegers(*frame) : Rect{};
        const auto screen = screens.find(field::integer(v, "output-id").value_or(-1));
        if (screen != screens.end()) {
            const Rect& s = screen->second;
            w.originX = s.Left;
            w.originY = s.Top;
            // On the workspace shown: some of it lies on its output.
            w.visible = overlaps(local, {0, 0, widthOf(s), heightOf(s)});
        }
        w.frame = shifted(local, w.originX, w.originY);
        // The client surface is in layout coordinates already.
        w.client = client ? field::rectOfIntegers(*client) : Rect{};
        out.push_back(std::move(w));
    }
    // Wayfire raises the view it focuses, so the last focused is on top. Views never focused
    // keep Wayfire's order below the others.
    std::stable_sort(out.begin(), out.end(),
                     [](const View& a, const View& b) { return a.focused > b.focused; });
    return true;
}

std::unique_ptr<WayfireBackend> WayfireBackend::open(WhyNot why, const Identity& own) {
    const char* path = std::getenv("WAYFIRE_SOCKET");
    if (!path || !*path) {
        why.say(Reason::Code::notThisSession,
                "WAYFIRE_SOCKET is not set, so this is no Wayfire session with its ipc plugin.");
        return nullptr;
    }
    return openAt(path, why, own);
}

std::unique_ptr<WayfireBackend> WayfireBackend::openAt(const std::string& path, WhyNot why,
                                                       const Identity& own) {
    std::unique_ptr<WayfireBackend> b(new WayfireBackend(own));
    if (!b->ipc_.connect(path, why)) return nullptr;
    // The ipc plugin answers every request; the window-rules methods come with ipc-rules.
    const std::optional<Json> outputs =
        b->ipc_.call(kListOutputs, Json::object(), b->ipcTimeoutMs_);
    if (!outputs || (!outputs->is_array() && !field::member(*outputs, "error"))) {
        why.say(Reason::Code::protocolWrong,
                "The socket " + path + " does not answer as Wayfire's IPC does.");
        return nullptr;
    }
    if (!outputs->is_array()) {
        why.say(Reason::Code::interfaceMissing,
                "Wayfire answers on " + path +
                    " but not about its windows: its ipc-rules plugin is not loaded.");
        return nullptr;
    }
    return b;
}

std::optional<Json> WayfireBackend::request(const char* method, const Json& data) {
    if (broken_) return std::nullopt;
    std::optional<Json> answer = ipc_.call(method, data, ipcTimeoutMs_);
    if (!answer) {
        // A late or garbled answer closes the connection; only a socket nobody listens on any
        // more means Wayfire has gone. An empty answer keeps it: Wayfire had no JSON to send.
        unreadable_ = ipc_.connected();
        if (!ipc_.connected() && !ipc_.reconnect()) broken_ = true;
        return std::nullopt;
    }
    unreadable_ = false;
    // Wayfire answers a request it refused with {"error": "..."}.
    if (answer->is_object() && field::member(*answer, "error")) return std::nullopt;
    return answer;
}

bool WayfireBackend::list(std::vector<View>& out) {
    out.clear();
    const std::optional<Json> views = request(kListViews, Json::object());
    const std::optional<Json> outputs = views ? request(kListOutputs, Json::object()) : views;
    if (!outputs || !parseViews(*views, *outputs, out, own())) return false;
    // Wayfire reports an X11 window's title as it decoded it and its class as its app id; the
    // X server has them as the program set them. Without an X server this asks nothing.
    pairX11(out, xwayland_.clients(), xwayland_);
    xwayland_.overlay(out, own());
    return true;
}

template <class Done> bool WayfireBackend::settle(Done done) {
    const auto look = [&] {
        std::vector<View> now;
        if (list(now) && done(now)) return Seen::there;
        return broken_ ? Seen::stop : Seen::notYet;
    };
    if (winsys::settle(SettleBound(settleTimeoutMs_), look, Backoff())) return true;
    ++settleGiveUps_;
    return false;
}

bool WayfireBackend::place(const std::int64_t& id, int x, int y, int width, int height) {
    View v;
    if (!fresh(id, v)) return false;
    // Wayfire may give an XWayland dock an ordinary role; the X server's window type says.
    if (xwayland_.desktopsOwn(v.x11)) return refused(Refusal::DesktopWindow);
    // The frame Wayfire is asked for is bounded by what carries it: its decorations plus a
    // client of at least 1 x 1, every edge within 32 bits; for an X11 window, the X11
    // protocol's 16-bit positions and sizes of its client.
    const auto margin = [](std::int32_t outer, std::int32_t inner) {
        return std::max<std::int64_t>(0, std::int64_t{inner} - outer);
    };
    const std::int64_t left = margin(v.frame.Left, v.client.Left);
    const std::int64_t top = margin(v.frame.Top, v.client.Top);
    const std::int64_t across = left + margin(v.client.Right, v.frame.Right);
    const std::int64_t down = top + margin(v.client.Bottom, v.frame.Bottom);
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t w = clamped(width, across + 1, kMax);
    std::int64_t h = clamped(height, down + 1, kMax);
    std::int64_t fx = clamped(x, kMin, kMax - w), fy = clamped(y, kMin, kMax - h);
    if (v.x11 != 0) {
        w = x11::inSizeRange(w, across + 1, -across);
        h = x11::inSizeRange(h, down + 1, -down);
        fx = x11::inPositionRange(fx, left, left);
        fy = x11::inPositionRange(fy, top, top);
    }
    const Rect target = {static_cast<std::int32_t>(fx), static_cast<std::int32_t>(fy),
                         static_cast<std::int32_t>(fx + w), static_cast<std::int32_t>(fy + h)};
    // Wayfire places a view relative to its output.
    const Json geometry = {
        {"x", fx - v.originX}, {"y", fy - v.originY}, {"width", w}, {"height", h}};
    if (!request(kConfigureView, {{"id", id}, {"geometry", geometry}})) return false;
    // Wayfire reports the frame asked for at once; the client's surface has the size once the
    // client has drawn it, and the wait ends when both agree (or at its bound, for a client
    // that keeps a size of its own, whose frame Wayfire then sets back).
    if (settleTimeoutMs_ > 0)
        settle([&](const std::vector<View>& all) {
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const View& now) { return now.id == id; });
            return it == all.end() || (it->frame == target && widthOf(it->client) == w - across &&
                                       heightOf(it->client) == h - down);
        });
    return true;
}

bool WayfireBackend::bringToTop(const std::int64_t& id) {
    View v;
    if (!fresh(id, v)) return false;
    if (xwayland_.desktopsOwn(v.x11)) return refused(Refusal::DesktopWindow);
    if (!request(kFocusView, {{"id", id}})) return false;
    if (settleTimeoutMs_ > 0)
        settle([&](const std::vector<View>& all) {
            const bool gone =
                std::none_of(all.begin(), all.end(), [&](const View& now) { return now.id == id; });
            return gone || all.front().id == id;
        });
    return true;
}

void WayfireBackend::awaitChange(int timeoutMs) {
    const auto watch = [&] {
        if (!events_.connected() && !events_.connect(ipc_.path(), nullptr)) return false;
        const std::optional<Json> answer =
            events_.call(kWatch, {{"events", kViewEvents}}, ipcTimeoutMs_);
        if (answer && field::text(*answer, "result") == "ok") return true;
        events_.close();
        return false;
    };
    if (broken_ || !awaitEvents(events_, watch, timeoutMs, ipcTimeoutMs_))
        Backend::awaitChange(timeoutMs);
}

Reason WayfireBackend::failure() {
    if (broken_)
        return {Reason::Code::peerLost, "Wayfire", "Wayfire's IPC socket no longer answers"};
    if (unreadable_)
        return {Reason::Code::titleNotUtf8, "Wayfire",
                "Wayfire gave no list of windows (it gives none while a window's title is not "
                "UTF-8)"};
    return {};
}

} // namespace winsys::wayfire
