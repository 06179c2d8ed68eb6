// SPDX-License-Identifier: MIT
// kwin_backend.cpp: the nine operations over three fixed KWin scripts: snapshot, resize, raise.
#include "kwin_backend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace winsys::kwin {

namespace {

// Every window KWin manages, in one answer. Its only input is nothing at all.
constexpr char kSnapshot[] = R"js(
var list = windowList();
var out = [];
for (var i = 0; i < list.length; ++i) {
    var w = list[i];
    var g = w.frameGeometry;
    out.push({id: String(w.internalId), caption: String(w.caption),
              resourceClass: String(w.resourceClass), minimized: !!w.minimized,
              hidden: !!w.hidden, shell: !!(w.desktopWindow || w.dock),
              x: g.x, y: g.y, width: g.width, height: g.height, stacking: w.stackingOrder,
              x11: w.windowId ? w.windowId : 0, idKnown: typeof w.windowId !== "undefined",
              pid: w.pid});
}
answer(out);
)js";

// Finds input.id; every script that acts on one window starts so.
constexpr char kFindTarget[] = R"js(
var target = null;
var list = windowList();
for (var i = 0; i < list.length; ++i) {
    if (String(list[i].internalId) === input.id) { target = list[i]; break; }
}
)js";

// Gives the outer frame input's geometry and reports the frame each time it changes, as a
// Wayland client takes the new size a few milliseconds later.
constexpr char kMoveResize[] = R"js(
if (target === null) {
    answer({found: false});
} else {
    var report = function () {
        var g = target.frameGeometry;
        answer({found: true, x: g.x, y: g.y, width: g.width, height: g.height});
    };
    target.frameGeometryChanged.connect(report);
    target.frameGeometry = {x: input.x, y: input.y, width: input.width, height: input.height};
    report();
}
)js";

// Activates the window, which raises it, and says whether it is on top now.
constexpr char kRaise[] = R"js(
if (target === null) {
    answer({found: false});
} else {
    activate(target);
    var top = true;
    var all = windowList();
    for (var j = 0; j < all.length; ++j) {
        if (all[j] !== target && all[j].stackingOrder > target.stackingOrder) top = false;
    }
    answer({found: true, top: top});
}
)js";

std::int32_t toInt(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::lround(v));
}

// A member of an answer when it has the kind asked for, else the fallback.
std::string textOf(const Json& v, const char* key) {
    const auto it = v.find(key);
    return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}
double numberOf(const Json& v, const char* key) {
    const auto it = v.find(key);
    return it != v.end() && it->is_number() ? it->get<double>() : 0;
}
bool flagOf(const Json& v, const char* key) {
    const auto it = v.find(key);
    return it != v.end() && it->is_boolean() && it->get<bool>();
}

Rect rectOf(const Json& v) {
    const std::int32_t x = toInt(numberOf(v, "x")), y = toInt(numberOf(v, "y"));
    return {x, y, farEdge(x, toInt(numberOf(v, "width"))),
            farEdge(y, toInt(numberOf(v, "height")))};
}

// " <N>" at the end of caption, with KWin's left-to-right mark after it when marked is set:
// returns where it starts, or npos.
std::size_t markAt(const std::string& caption, bool& marked) {
    static const std::string lrm = "\xE2\x80\x8E"; // U+200E
    std::size_t end = caption.size();
    marked = end >= lrm.size() && caption.compare(end - lrm.size(), lrm.size(), lrm) == 0;
    if (marked) end -= lrm.size();
    if (end < 4 || caption[end - 1] != '>') return std::string::npos;
    std::size_t digits = end - 1;
    while (digits > 0 && caption[digits - 1] >= '0' && caption[digits - 1] <= '9')
        --digits;
    if (digits == end - 1 || digits < 2 || caption[digits - 1] != '<' || caption[digits - 2] != ' ')
        return std::string::npos;
    return digits - 2;
}

} // namespace

void removeDuplicateMarks(std::vector<KWinBackend::Window>& windows) {
    // KWin numbers a caption only while another window has the same one; X11 windows get an
    // invisible mark after the number, Wayland windows none, so there the other window is
    // the evidence that the number is KWin's and not the program's.
    std::unordered_set<std::string> shown;
    for (const auto& w : windows)
        shown.insert(w.caption);
    for (auto& w : windows) {
        if (w.exactCaption) continue;
        bool marked = false;
        const std::size_t at = markAt(w.caption, marked);
        if (at == std::string::npos) continue;
        std::string base = w.caption.substr(0, at);
        if (marked || shown.count(base)) w.caption = std::move(base);
    }
}

bool windowsFrom(const Json& answer, std::vector<KWinBackend::Window>& out) {
    out.clear();
    if (!answer.is_array()) return false;
    for (const Json& item : answer) {
        if (!item.is_object()) continue;
        KWinBackend::Window w;
        w.id = textOf(item, "id");
        if (w.id.empty()) continue;
        w.caption = textOf(item, "caption");
        w.resourceClass = textOf(item, "resourceClass");
        w.minimized = flagOf(item, "minimized");
        w.hidden = flagOf(item, "hidden");
        w.shell = flagOf(item, "shell");
        w.frame = rectOf(item);
        w.stacking = numberOf(item, "stacking");
        const double x11 = numberOf(item, "x11");
        if (x11 > 0 && x11 <= 4294967295.0) w.x11 = static_cast<std::uint32_t>(x11);
        if (const auto known = item.find("idKnown"); known != item.end() && known->is_boolean())
            w.idKnown = known->get<bool>();
        w.pid = static_cast<std::int64_t>(numberOf(item, "pid"));
        out.push_back(std::move(w));
    }
    return true;
}

std::unique_ptr<KWinBackend> KWinBackend::open(std::string* error, const Identity& own) {
    auto s = Scripting::open(error);
    if (!s) return nullptr;
    return std::unique_ptr<KWinBackend>(new KWinBackend(std::move(s), own));
}

Handle KWinBackend::handleFor(const std::string& id) {
    return handles_.handleOf(id);
}

void KWinBackend::matchX11Windows(std::vector<Window>& windows) {
    // KWin 6's scripts tell no X11 window id; an XWayland window is then the X11 client with
    // its outer frame and process, and windows alike in both go by their stacking order, which
    // KWin keeps the same on both sides. Groups that do not pair up keep KWin's names.
    const bool unknown =
        std::any_of(windows.begin(), windows.end(), [](const Window& w) { return !w.idKnown; });
    if (!unknown) return;
    const std::vector<xwayland::XWaylandNames::Client> clients =
        xwayland_.clients(); // bottom first
    std::vector<Window*> group;
    std::vector<const xwayland::XWaylandNames::Client*> alike;
    std::vector<bool> done(windows.size(), false);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].idKnown || done[i]) continue;
        group.clear();
        alike.clear();
        // A Wayland window of another program in the same place is no X11 client's: windows
        // alike share their process too, where the client names its own.
        for (std::size_t j = i; j < windows.size(); ++j) {
            if (windows[j].idKnown || windows[j].frame != windows[i].frame ||
                windows[j].pid != windows[i].pid)
                continue;
            done[j] = true;
            group.push_back(&windows[j]);
        }
        for (const auto& c : clients)
            if (c.frame == windows[i].frame && (c.pid == 0 || c.pid == windows[i].pid))
                alike.push_back(&c);
        if (group.size() != alike.size()) continue;
        std::stable_sort(group.begin(), group.end(), [](const Window* a, const Window* b) {
            return a->stacking < b->stacking;
        });
        bool paired = true;
        for (std::size_t k = 0; k < group.size(); ++k)
            paired = paired && (alike[k]->pid == 0 || alike[k]->pid == group[k]->pid);
        if (!paired) continue;
        for (std::size_t k = 0; k < group.size(); ++k)
            group[k]->x11 = alike[k]->window;
    }
}

bool KWinBackend::snapshot(std::vector<Window>& out) {
    out.clear();
    bool answered = false;
    scripting_->run(
        kSnapshot, Json::object(),
        [&](const Json& v) {
            if (!windowsFrom(v, out)) return false;
            answered = true;
            return true;
        },
        scriptTimeoutMs_);
    std::stable_sort(out.begin(), out.end(),
                     [](const Window& a, const Window& b) { return a.stacking > b.stacking; });
    matchX11Windows(out);
    std::vector<std::uint32_t> x11;
    for (const Window& w : out)
        x11.push_back(w.x11);
    const auto names = xwayland_.read(x11);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (names[i].hasTitle) {
            out[i].caption = names[i].title;
            out[i].exactCaption = true;
        }
        if (names[i].hasClass) out[i].resourceClass = names[i].className;
    }
    removeDuplicateMarks(out);
    return answered;
}

const KWinBackend::Window* KWinBackend::lookUp(Handle window, std::vector<Window>& fresh) {
    const std::string* id = handles_.idOf(window);
    if (!id) return nullptr;
    const std::vector<Window>* from = snapshot_.current();
    if (!from) {
        snapshot(fresh);
        from = &fresh;
    }
    for (const Window& w : *from)
        if (w.id == *id) return &w;
    return nullptr;
}

bool KWinBackend::enumerate(EnumCallback visit, std::intptr_t param) {
    std::vector<Window> windows;
    if (!snapshot(windows)) return false;
    std::vector<Handle> order;
    for (const Window& w : windows)
        order.push_back(handleFor(w.id));
    const auto held = snapshot_.hold(windows);
    for (Handle h : order)
        if (!visit(h, param)) break;
    return true;
}

bool KWinBackend::title(Handle window, std::string& out) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    if (!w || w->caption.empty()) return false;
    out = w->caption;
    return true;
}

bool KWinBackend::className(Handle window, std::string& out) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    if (!w) return false;
    out = classOf(*w);
    return !out.empty();
}

bool KWinBackend::iconic(Handle window) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    return w && w->minimized;
}

bool KWinBackend::visible(Handle window) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    return w && !w->hidden && !w->shell;
}

Handle KWinBackend::find(const char* className, const std::string& title) {
    std::vector<Window> fresh;
    const std::vector<Window>* from = snapshot_.current();
    if (!from) {
        snapshot(fresh);
        from = &fresh;
    }
    for (const Window& w : *from) {
        if (w.caption != title) continue;
        if (className && classOf(w) != className) continue;
        return handleFor(w.id);
    }
    return 0;
}

bool KWinBackend::frame(Handle window, Rect& out) {
    std::vector<Window> fresh;
    const Window* w = lookUp(window, fresh);
    if (!w) return false;
    out = w->frame;
    return true;
}

bool KWinBackend::moveResize(Handle window, int x, int y, int width, int height, bool) {
    const std::string* id = handles_.idOf(window);
    if (!id) return false;
    // As on X11, there are no empty or negative frames; KWin keeps a frame at least as large
    // as its decoration, and the wait below then ends at its bound.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const Rect want{x, y, farEdge(x, width), farEdge(y, height)};
    const Json input = {{"id", *id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}};
    bool found = false, answered = false;
    const bool settled = scripting_->run(
        std::string(kFindTarget) + kMoveResize, input,
        [&](const Json& v) {
            answered = true;
            found = flagOf(v, "found");
            return !found || rectOf(v) == want;
        },
        settleTimeoutMs_);
    if (found && !settled) ++unsettled_;
    return answered && found;
}

bool KWinBackend::raise(Handle window) {
    const std::string* id = handles_.idOf(window);
    if (!id) return false;
    bool found = false;
    scripting_->run(
        std::string(kFindTarget) + kRaise, Json{{"id", *id}},
        [&](const Json& v) {
            found = flagOf(v, "found");
            return true;
        },
        scriptTimeoutMs_);
    return found;
}

// --- stable ids -------------------------------------------------------------------------------

// KWin's internalId, a UUID in braces, as KWin's own scripts and D-Bus calls name a window.
std::string KWinBackend::windowId(Handle window) {
    const std::string* id = handles_.idOf(window);
    return id ? *id : std::string();
}

Handle KWinBackend::windowById(const std::string& id) {
    std::vector<Window> fresh;
    const std::vector<Window>* from = snapshot_.current();
    if (!from) {
        snapshot(fresh);
        from = &fresh;
    }
    for (const Window& w : *from)
        if (w.id == id) return handleFor(w.id);
    return 0;
}

} // namespace winsys::kwin
