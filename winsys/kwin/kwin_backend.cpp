// SPDX-License-Identifier: MIT
// kwin_backend.cpp: the window operations over three fixed KWin scripts: snapshot, resize, raise.
#include "kwin_backend.h"

#include "winsys/json/json_fields.h"

#include <algorithm>
#include <unordered_set>

namespace winsys::kwin {

namespace {

namespace field = winsys::json;

// The desktop's own windows, which are listed as part of the shell and never moved or raised:
// the desktop, docks and panels, and every window of Plasma's shell (its popups and dialogs),
// whose class is its app id on Wayland and its X11 class on X11.
constexpr char kDesktopsOwn[] = R"js(
function desktopsOwn(w) {
    var cls = String(w.resourceClass);
    return !!(w.desktopWindow || w.dock) || cls === "plasmashell" || cls === "org.kde.plasmashell";
}
)js";

// Every window KWin manages, in one answer. Its only input is nothing at all.
constexpr char kSnapshot[] = R"js(
var list = windowList();
var focused = activeWindow();
var out = [];
for (var i = 0; i < list.length; ++i) {
    var w = list[i];
    var g = w.frameGeometry;
    out.push({id: String(w.internalId), caption: String(w.caption),
              resourceClass: String(w.resourceClass), minimized: !!w.minimized,
              hidden: !!w.hidden, shell: desktopsOwn(w),
              x: g.x, y: g.y, width: g.width, height: g.height, stacking: w.stackingOrder,
              x11: w.windowId ? w.windowId : 0, idKnown: typeof w.windowId !== "undefined",
              pid: w.pid, active: w === focused});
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
} else if (desktopsOwn(target)) {
    answer({found: true, refused: true});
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
} else if (desktopsOwn(target)) {
    answer({found: true, refused: true});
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
        shown.insert(w.title);
    for (auto& w : windows) {
        if (w.exactTitle) continue;
        bool marked = false;
        const std::size_t at = markAt(w.title, marked);
        if (at == std::string::npos) continue;
        std::string base = w.title.substr(0, at);
        if (marked || shown.count(base)) w.title = std::move(base);
    }
}

bool windowsFrom(const Json& answer, std::vector<KWinBackend::Window>& out) {
    out.clear();
    if (!answer.is_array()) return false;
    for (const Json& item : answer) {
        KWinBackend::Window w;
        w.id = field::text(item, "id").value_or("");
        if (w.id.empty()) continue;
        w.title = field::text(item, "caption").value_or("");
        w.className = field::text(item, "resourceClass").value_or("");
        w.minimised = field::flag(item, "minimized").value_or(false);
        w.hidden = field::flag(item, "hidden").value_or(false);
        w.shell = field::flag(item, "shell").value_or(false);
        w.visible = !w.hidden && !w.shell;
        w.frame = field::rectOf(item);
        w.stacking = field::number(item, "stacking").value_or(0);
        const std::int64_t x11 = field::integer(item, "x11").value_or(0);
        if (x11 > 0 && x11 <= 0xFFFFFFFF) w.x11 = static_cast<std::uint32_t>(x11);
        w.idKnown = field::flag(item, "idKnown").value_or(true);
        w.pid = field::processId(item, "pid").value_or(0);
        w.active = field::flag(item, "active").value_or(false);
        out.push_back(std::move(w));
    }
    return true;
}

void pairX11Windows(std::vector<KWinBackend::Window>& windows,
                    const std::vector<xwayland::XWaylandNames::Client>& clients) {
    // Windows alike (the same frame and process) go by their stacking order, which KWin keeps
    // the same on both sides. Groups that do not pair up keep KWin's names.
    using Window = KWinBackend::Window;
    using Client = xwayland::XWaylandNames::Client;
    std::vector<Window*> group;
    std::vector<const Client*> alike;
    std::vector<bool> done(windows.size(), false);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // A window whose process KWin does not tell could be any client's.
        if (windows[i].idKnown || done[i] || windows[i].pid == 0) continue;
        group.clear();
        alike.clear();
        // A Wayland window of another program in the same place is no X11 client's: windows
        // alike share their process too, where the client names its own. A group's frame and
        // process are its own, so a client belongs to one group at most.
        for (std::size_t j = i; j < windows.size(); ++j) {
            if (windows[j].idKnown || windows[j].frame != windows[i].frame ||
                windows[j].pid != windows[i].pid)
                continue;
            done[j] = true;
            group.push_back(&windows[j]);
        }
        for (const Client& c : clients)
            if (c.frame == windows[i].frame && c.pid == windows[i].pid) alike.push_back(&c);
        if (group.size() != alike.size()) continue;
        std::stable_sort(group.begin(), group.end(), [](const Window* a, const Window* b) {
            return a->stacking < b->stacking;
        });
        for (std::size_t k = 0; k < group.size(); ++k)
            group[k]->x11 = alike[k]->window;
    }
}

std::unique_ptr<KWinBackend> KWinBackend::open(std::string* error, const Identity& own) {
    auto s = Scripting::open(error);
    if (!s) return nullptr;
    return std::unique_ptr<KWinBackend>(new KWinBackend(std::move(s), own));
}

bool KWinBackend::list(std::vector<Window>& out) {
    out.clear();
    bool answered = false;
    scripting_->run(
        std::string(kDesktopsOwn) + kSnapshot, Json::object(),
        [&](const Json& v) {
            if (!windowsFrom(v, out)) return false;
            answered = true;
            return true;
        },
        scriptTimeoutMs_);
    std::stable_sort(out.begin(), out.end(),
                     [](const Window& a, const Window& b) { return a.stacking > b.stacking; });
    // KWin 6's scripts tell no X11 window id; an XWayland window is then the X11 client with
    // its outer frame and process.
    if (std::any_of(out.begin(), out.end(), [](const Window& w) { return !w.idKnown; }))
        pairX11Windows(out, xwayland_.clients());
    xwayland_.overlay(out, own());
    removeDuplicateMarks(out);
    return answered;
}

bool KWinBackend::place(const std::string& id, int x, int y, int width, int height) {
    const Rect want{x, y, farEdge(x, width), farEdge(y, height)};
    const Json input = {{"id", id}, {"x", x}, {"y", y}, {"width", width}, {"height", height}};
    bool found = false, answered = false, refusedHere = false;
    const bool settled = scripting_->run(
        std::string(kDesktopsOwn) + kFindTarget + kMoveResize, input,
        [&](const Json& v) {
            answered = true;
            found = field::flag(v, "found").value_or(false);
            refusedHere = field::flag(v, "refused").value_or(false);
            return !found || refusedHere || field::rectOf(v) == want;
        },
        settleTimeoutMs_);
    if (refusedHere) return refused(Refusal::DesktopWindow);
    if (found && !settled) ++unsettled_;
    return answered && found;
}

bool KWinBackend::bringToTop(const std::string& id) {
    bool found = false, refusedHere = false;
    scripting_->run(
        std::string(kDesktopsOwn) + kFindTarget + kRaise, Json{{"id", id}},
        [&](const Json& v) {
            found = field::flag(v, "found").value_or(false);
            refusedHere = field::flag(v, "refused").value_or(false);
            return true;
        },
        scriptTimeoutMs_);
    return refusedHere ? refused(Refusal::DesktopWindow) : found;
}

Reason KWinBackend::failure() {
    if (gone()) return {Reason::Code::peerLost, "KWin", "KWin has left the session bus"};
    return {Reason::Code::scriptUnanswered, "KWin",
            "KWin did not answer the listing script (it was refused or no answer came)"};
}

} // namespace winsys::kwin
