// x11_backend.cpp: the window operations over xcb, answering from one pipelined snapshot per list.
#include "x11_backend.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace winsys::x11 {

namespace {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// Asks for a whole property in one go: the server sends what there is, so no window
// list or title is ever cut short (4 * this still fits the protocol's 32 bits).
constexpr std::uint32_t kWhole = 0x3FFFFFFF;

constexpr std::uint32_t kWithdrawnState = 0;
constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kNorthWest = 1;

struct Property {
    bool present = false;
    xcb_atom_t type = XCB_ATOM_NONE;
    std::uint8_t format = 0;
    std::string bytes;

    std::vector<std::uint32_t> longs() const {
        std::vector<std::uint32_t> out;
        if (format != 32) return out;
        out.resize(bytes.size() / 4);
        // An empty vector's data() may be null, which memcpy must never get.
        if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
};

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t atom) {
    return xcb_get_property(c, 0, w, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, kWhole);
}

// An error (BadWindow for a vanished window) is an ordinary "absent".
Property takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    Property p;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cookie, &error));
    std::free(error);
    if (!r || r->type == XCB_ATOM_NONE) return p;
    p.present = true;
    p.type = r->type;
    p.format = r->format;
    const int length = xcb_get_property_value_length(r.get());
    if (length > 0)
        p.bytes.assign(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(length));
    return p;
}

struct Tree {
    bool ok = false;
    xcb_window_t parent = 0;
    std::vector<xcb_window_t> children; // bottom to top, as the server lists them
};

Tree takeTree(xcb_connection_t* c, xcb_query_tree_cookie_t cookie) {
    Tree t;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, cookie, &error));
    std::free(error);
    if (!r) return t;
    t.ok = true;
    t.parent = r->parent;
    const xcb_window_t* kids = xcb_query_tree_children(r.get());
    t.children.assign(kids, kids + xcb_query_tree_children_length(r.get()));
    return t;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string latin1ToUtf8(const std::string& in) {
    std::string out;
    out.reserve(in.size());
    for (unsigned char ch : in)
        appendUtf8(out, ch);
    return out;
}

// COMPOUND_TEXT as clients actually write it: Latin-1 by default, UTF-8 between
// ESC % G and ESC % @. Text in other character sets shows as U+FFFD per byte, which is
// readable enough for a list and never produces invalid UTF-8.
std::string compoundTextToUtf8(const std::string& in) {
    enum class Set { Latin1, Utf8, Other } set = Set::Latin1;
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        const auto ch = static_cast<unsigned char>(in[i]);
        if (ch == 0x1B) {
            std::size_t j = i + 1;
            while (j < in.size() && (static_cast<unsigned char>(in[j]) & 0xF0) == 0x20)
                ++j;
            const std::string seq = in.substr(i + 1, j - i); // intermediates and final byte
            if (seq == "%G")
                set = Set::Utf8;
            else if (seq == "%@" || seq == "(B" || seq == "-A")
                set = Set::Latin1;
            else
                set = Set::Other;
            i = j + 1;
            continue;
        }
        if (set == Set::Utf8 || ch < 0x80)
            out += static_cast<char>(ch);
        else if (set == Set::Latin1)
            appendUtf8(out, ch);
        else
            appendUtf8(out, 0xFFFD);
        ++i;
    }
    return out;
}

// A title is the bytes before the first NUL: C strings carry titles everywhere after the
// backend (the list, FindWindowA's argument), so a listed title must find its window.
std::string beforeNul(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

std::int64_t clamp64(std::int64_t v, std::int64_t lo, std::int64_t hi) {
    return std::min(std::max(v, lo), hi);
}

std::int32_t toInt32(std::int64_t v) {
    return static_cast<std::int32_t>(clamp64(v, INT32_MIN, INT32_MAX));
}

using Clock = std::chrono::steady_clock;

} // namespace

// --- connection -------------------------------------------------------------------------------

std::unique_ptr<X11Backend> X11Backend::open(const char* display, std::string* error) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    if (!c || xcb_connection_has_error(c)) {
        if (error) {
            const char* name = display ? display : std::getenv("DISPLAY");
            *error = std::string("Cannot open the X display \"") + (name ? name : "") + "\": " +
                     (name && *name ? "the X server is not reachable."
                                    : "no display is set (DISPLAY is empty).");
        }
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    std::unique_ptr<X11Backend> backend(new X11Backend(c, screen));
    if (backend->root_ == 0 || !backend->internAtoms()) {
        if (error) *error = "The X display answered, but its screen or atoms could not be read.";
        return nullptr;
    }
    return backend;
}

X11Backend::X11Backend(xcb_connection_t* connection, int screen) : c_(connection) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
        if (i == screen) root_ = it.data->root;
}

X11Backend::~X11Backend() {
    if (c_) xcb_disconnect(c_);
}

bool X11Backend::broken() const {
    return xcb_connection_has_error(c_) != 0;
}

int X11Backend::fileDescriptor() const {
    return xcb_get_file_descriptor(c_);
}

bool X11Backend::internAtoms() {
    struct Name {
        const char* text;
        std::uint32_t* slot;
    };
    Atoms& a = atoms_;
    const Name names[] = {
        {"_NET_SUPPORTING_WM_CHECK", &a.supportingWmCheck},
        {"_NET_CLIENT_LIST_STACKING", &a.clientListStacking},
        {"_NET_CLIENT_LIST", &a.clientList},
        {"_NET_WM_NAME", &a.netWmName},
        {"UTF8_STRING", &a.utf8String},
        {"WM_STATE", &a.wmState},
        {"_NET_WM_STATE", &a.netWmState},
        {"_NET_WM_STATE_HIDDEN", &a.netWmStateHidden},
        {"_NET_WM_STATE_ABOVE", &a.netWmStateAbove},
        {"_NET_WM_WINDOW_TYPE", &a.netWmWindowType},
        {"_NET_WM_WINDOW_TYPE_DESKTOP", &a.typeDesktop},
        {"_NET_WM_WINDOW_TYPE_DOCK", &a.typeDock},
        {"_NET_FRAME_EXTENTS", &a.frameExtents},
        {"_NET_MOVERESIZE_WINDOW", &a.moveResizeWindow},
        {"_NET_ACTIVE_WINDOW", &a.activeWindow},
        {"COMPOUND_TEXT", &a.compoundText},
    };
    a.wmName = XCB_ATOM_WM_NAME;
    a.wmClass = XCB_ATOM_WM_CLASS;
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const Name& n : names)
        cookies.push_back(
            xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(n.text)), n.text));
    ++roundTrips_;
    bool ok = true;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c_, cookies[i], &error));
        std::free(error);
        if (!r) ok = false;
        *names[i].slot = r ? r->atom : std::uint32_t{XCB_ATOM_NONE};
    }
    return ok;
}

// Errors of requests sent without a reply (a configure of a window that just vanished)
// arrive as events; nobody needs them, but they must not pile up.
void X11Backend::drainEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_))
        std::free(e);
}

// --- facts --------------------------------------------------------------------------------

namespace {
struct FactCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t netName, wmClass, wmState, netState, type;
};
} // namespace

std::vector<X11Backend::Facts> X11Backend::readFacts(const std::vector<Handle>& windows) {
    std::vector<Facts> facts(windows.size());
    if (windows.empty()) return facts;
    std::vector<FactCookies> cookies;
    cookies.reserve(windows.size());
    for (Handle w : windows) {
        cookies.push_back({xcb_get_window_attributes(c_, w), askProperty(c_, w, atoms_.netWmName),
                           askProperty(c_, w, atoms_.wmClass), askProperty(c_, w, atoms_.wmState),
                           askProperty(c_, w, atoms_.netWmState),
                           askProperty(c_, w, atoms_.netWmWindowType)});
    }
    xcb_flush(c_);
    ++roundTrips_;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        Facts& f = facts[i];
        const FactCookies& k = cookies[i];
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c_, k.attributes, &error));
        std::free(error);
        f.exists = attrs != nullptr;
        if (attrs) f.mapState = attrs->map_state;

        const Property name = takeProperty(c_, k.netName);
        if (name.present && name.type == atoms_.utf8String && name.format == 8) {
            f.hasNetName = f.hasName = true;
            f.title = beforeNul(name.bytes);
        }
        const Property cls = takeProperty(c_, k.wmClass);
        if (cls.present && cls.format == 8) {
            // "instance\0class\0": the class is the second string.
            const std::size_t nul = cls.bytes.find('\0');
            if (nul != std::string::npos) {
                f.hasClass = true;
                const std::string rest = cls.bytes.substr(nul + 1);
                f.className = rest.substr(0, rest.find('\0'));
            }
        }
        const auto state = takeProperty(c_, k.wmState).longs();
        if (!state.empty()) {
            f.hasWmState = true;
            f.wmState = state[0];
        }
        for (std::uint32_t atom : takeProperty(c_, k.netState).longs())
            if (atom == atoms_.netWmStateHidden) f.hidden = true;
        for (std::uint32_t atom : takeProperty(c_, k.type).longs())
            if (atom == atoms_.typeDesktop || atom == atoms_.typeDock) f.shellWindow = true;
        if (!f.exists) f = Facts{};
    }

    // WM_NAME only for the windows without _NET_WM_NAME, in a second batch.
    std::vector<std::pair<std::size_t, xcb_get_property_cookie_t>> names;
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (facts[i].exists && !facts[i].hasNetName)
            names.emplace_back(i, askProperty(c_, windows[i], atoms_.wmName));
    if (!names.empty()) {
        xcb_flush(c_);
        ++roundTrips_;
    }
    for (auto& [i, cookie] : names) {
        const Property p = takeProperty(c_, cookie);
        if (!p.present || p.format != 8) continue;
        Facts& f = facts[i];
        f.hasName = true;
        const std::string bytes = beforeNul(p.bytes);
        if (p.type == atoms_.utf8String)
            f.title = bytes;
        else if (p.type == atoms_.compoundText)
            f.title = compoundTextToUtf8(bytes);
        else
            f.title = latin1ToUtf8(bytes); // STRING is Latin-1
    }
    return facts;
}

X11Backend::Facts X11Backend::factsFor(Handle window) {
    if (snapshot_) {
        auto it = snapshot_->find(window);
        if (it != snapshot_->end()) return it->second;
    }
    if (broken() || window == 0) return Facts{};
    drainEvents();
    return readFacts({window}).front();
}

// --- listing ------------------------------------------------------------------------------

Handle X11Backend::wmCheck(Handle candidate) {
    if (candidate == 0) return 0;
    auto cookie = askProperty(c_, candidate, atoms_.supportingWmCheck);
    ++roundTrips_;
    const auto self = takeProperty(c_, cookie).longs();
    // A window manager that died leaves its root property behind; its check window,
    // owned by its connection, went with it.
    return !self.empty() && self[0] == candidate ? candidate : 0;
}

bool X11Backend::isManaged(const std::vector<std::uint32_t>& rootCheck,
                           const std::vector<std::uint32_t>& wmState) {
    return !wmState.empty() && wmState[0] != kWithdrawnState && !rootCheck.empty() &&
           wmCheck(rootCheck[0]) != 0;
}

namespace {

// Deeper than any window manager nests its frames (kwin_x11 puts two windows between a
// client and the root); a client still unplaced then takes its place from the list.
constexpr int kMaxFrameDepth = 8;

// The window manager's clients, listed bottom first, in the X server's stacking order, top
// first. Each client stands where its frame (its ancestor among the root's children) stands;
// window managers' own stacking lists can be stale (fluxbox keeps creation order). The
// parents are asked level by level for all clients at once, so the number of batches
// follows the depth of the frames, not the number of windows; firstLevel holds the
// already sent query of every client. A client that is gone is left out; one whose frame
// cannot be found (it vanished, or is not yet among the root's children) stands right
// above the client listed before it.
std::vector<Handle> stackAsTheServerDoes(xcb_connection_t* c, xcb_window_t root,
                                         const std::vector<Handle>& clients,
                                         const std::vector<xcb_window_t>& rootChildren,
                                         std::vector<xcb_query_tree_cookie_t> firstLevel,
                                         std::uint64_t& roundTrips) {
    std::unordered_map<xcb_window_t, std::int64_t> rankOf; // bottom is 0
    rankOf.reserve(rootChildren.size());
    for (std::size_t i = 0; i < rootChildren.size(); ++i)
        rankOf.emplace(rootChildren[i], static_cast<std::int64_t>(i));

    constexpr std::int64_t kUnplaced = -1, kGone = -2;
    std::vector<std::int64_t> rank(clients.size(), kUnplaced);
    std::vector<xcb_window_t> asked(clients.begin(), clients.end()); // whose parent is asked
    std::vector<std::size_t> open(clients.size());
    for (std::size_t i = 0; i < open.size(); ++i)
        open[i] = i;
    std::vector<xcb_query_tree_cookie_t> cookies = std::move(firstLevel);
    for (int depth = 0; !open.empty(); ++depth) {
        if (depth > 0) {
            cookies.clear();
            for (std::size_t i : open)
                cookies.push_back(xcb_query_tree(c, asked[i]));
            xcb_flush(c);
            ++roundTrips;
        }
        std::vector<std::size_t> deeper;
        for (std::size_t k = 0; k < open.size(); ++k) {
            const std::size_t i = open[k];
            // Only the parent is needed; the children are read by takeTree all the same.
            const Tree t = takeTree(c, cookies[k]);
            if (!t.ok) {
                if (depth == 0) rank[i] = kGone; // the client itself no longer exists
                continue;
            }
            if (t.parent == root) {
                auto at = rankOf.find(asked[i]);
                if (at != rankOf.end()) rank[i] = at->second;
            } else if (auto at = rankOf.find(t.parent); at != rankOf.end()) {
                rank[i] = at->second;
            } else if (t.parent != XCB_WINDOW_NONE) {
                asked[i] = t.parent;
                deeper.push_back(i);
            }
        }
        if (depth + 1 >= kMaxFrameDepth) break;
        open.swap(deeper);
    }

    // Sorted bottom first by (frame's place, place in the list): clients sharing a frame,
    // and unplaced ones, keep the window manager's order.
    struct Entry {
        std::int64_t rank;
        std::size_t listed;
    };
    std::vector<Entry> entries;
    entries.reserve(clients.size());
    std::int64_t below = kUnplaced;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (rank[i] == kGone) continue;
        if (rank[i] != kUnplaced) below = rank[i];
        entries.push_back({rank[i] == kUnplaced ? below : rank[i], i});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.listed < b.listed;
    });
    std::vector<Handle> out;
    out.reserve(entries.size());
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        out.push_back(clients[e->listed]);
    return out;
}

} // namespace

bool X11Backend::listWindows(std::vector<Handle>& out) {
    out.clear();
    if (broken()) return false;
    drainEvents();
    auto checkCookie = askProperty(c_, root_, atoms_.supportingWmCheck);
    auto stackingCookie = askProperty(c_, root_, atoms_.clientListStacking);
    auto clientsCookie = askProperty(c_, root_, atoms_.clientList);
    auto treeCookie = xcb_query_tree(c_, root_);
    ++roundTrips_;
    const auto check = takeProperty(c_, checkCookie).longs();
    auto clients = takeProperty(c_, stackingCookie).longs(); // bottom to top
    auto mapped = takeProperty(c_, clientsCookie).longs();   // in the order they were mapped
    const Tree tree = takeTree(c_, treeCookie);
    if (broken()) return false;

    if (!check.empty()) {
        // A window manager's clients are all there is: its own helper windows among the
        // root's children are not for the list (xfwm4 sets no stacking list until it
        // manages two clients). The check and the clients' parents go in one batch.
        if (clients.empty()) clients.swap(mapped);
        auto selfCookie = askProperty(c_, check[0], atoms_.supportingWmCheck);
        std::vector<xcb_query_tree_cookie_t> parents;
        parents.reserve(clients.size());
        for (Handle w : clients)
            parents.push_back(xcb_query_tree(c_, w));
        xcb_flush(c_);
        ++roundTrips_;
        const auto self = takeProperty(c_, selfCookie).longs();
        // A window manager that died leaves its root property behind; its check window,
        // owned by its connection, went with it.
        if (!self.empty() && self[0] == check[0]) {
            const std::vector<Handle> listed(clients.begin(), clients.end());
            out = stackAsTheServerDoes(c_, root_, listed, tree.children, std::move(parents),
                                       roundTrips_);
            return !broken();
        }
        for (auto cookie : parents)
            xcb_discard_reply(c_, cookie.sequence);
    }
    if (!tree.ok) return false;
    out = rootChildrenTopFirst(tree.children);
    return !broken();
}

std::vector<Handle>
X11Backend::rootChildrenTopFirst(const std::vector<std::uint32_t>& rootChildren) {
    // The root's children, top first; a frame of a window manager without EWMH stands for
    // its client, the frame's child with WM_STATE, so two bounded batches find them.
    // Override-redirect windows (menus, tooltips) are nobody's top-level windows.
    std::vector<Handle> tops(rootChildren.rbegin(), rootChildren.rend());
    struct Level {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t state;
        xcb_query_tree_cookie_t tree;
    };
    std::vector<Level> level;
    level.reserve(tops.size());
    for (Handle w : tops)
        level.push_back(
            {xcb_get_window_attributes(c_, w),
             xcb_get_property(c_, 0, w, atoms_.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
             xcb_query_tree(c_, w)});
    xcb_flush(c_);
    ++roundTrips_;
    std::vector<bool> keep(tops.size(), false);
    std::vector<std::vector<xcb_window_t>> kidsOf(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c_, level[i].attributes, &error));
        std::free(error);
        const bool managed = takeProperty(c_, level[i].state).present;
        Tree t = takeTree(c_, level[i].tree);
        keep[i] = attrs && !attrs->override_redirect;
        if (keep[i] && !managed && t.ok) kidsOf[i].assign(t.children.rbegin(), t.children.rend());
    }
    std::vector<std::vector<xcb_get_property_cookie_t>> deeper(tops.size());
    bool asked = false;
    for (std::size_t i = 0; i < tops.size(); ++i)
        for (xcb_window_t k : kidsOf[i]) {
            deeper[i].push_back(
                xcb_get_property(c_, 0, k, atoms_.wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
            asked = true;
        }
    if (asked) {
        xcb_flush(c_);
        ++roundTrips_;
    }
    std::vector<Handle> out;
    out.reserve(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i) {
        Handle client = tops[i];
        for (std::size_t j = 0; j < deeper[i].size(); ++j)
            if (takeProperty(c_, deeper[i][j]).present && client == tops[i]) client = kidsOf[i][j];
        if (keep[i]) out.push_back(client);
    }
    return out;
}

bool X11Backend::enumerate(EnumCallback visit, std::intptr_t param) {
    std::vector<Handle> windows;
    if (!visit || !listWindows(windows)) return false;
    const std::vector<Facts> facts = readFacts(windows);
    std::unordered_map<Handle, Facts> snapshot;
    snapshot.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i)
        snapshot.emplace(windows[i], facts[i]);

    // The snapshot holds while the callback runs, also if it throws; a nested
    // enumeration takes its own.
    struct Restore {
        const std::unordered_map<Handle, Facts>*& slot;
        const std::unordered_map<Handle, Facts>* old;
        ~Restore() { slot = old; }
    } restore{snapshot_, snapshot_};
    snapshot_ = &snapshot;
    for (Handle w : windows)
        if (visit(w, param) == 0) break;
    return true;
}

Handle X11Backend::find(const char* className, const std::string& title) {
    std::vector<Handle> windows;
    if (!listWindows(windows)) return 0;
    const std::vector<Facts> facts = readFacts(windows);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Facts& f = facts[i];
        if (!f.exists || !f.hasName || f.title != title) continue;
        if (className && (!f.hasClass || f.className != className)) continue;
        return windows[i];
    }
    return 0;
}

// --- per-window facts ---------------------------------------------------------------------

bool X11Backend::title(Handle window, std::string& out) {
    const Facts f = factsFor(window);
    if (!f.exists || !f.hasName) return false;
    out = f.title;
    return true;
}

bool X11Backend::className(Handle window, std::string& out) {
    const Facts f = factsFor(window);
    if (!f.exists || !f.hasClass) return false;
    out = f.className;
    return true;
}

bool X11Backend::iconic(Handle window) {
    const Facts f = factsFor(window);
    return f.exists && ((f.hasWmState && f.wmState == kIconicState) || f.hidden);
}

bool X11Backend::visible(Handle window) {
    const Facts f = factsFor(window);
    if (!f.exists || f.shellWindow) return false;
    // A window manager's WM_STATE says whether the desktop shows the window (an iconic
    // one counts, as a minimised window does); without one, the map state says it.
    if (f.hasWmState) return f.wmState != kWithdrawnState;
    return f.mapState != XCB_MAP_STATE_UNMAPPED;
}

// --- geometry -----------------------------------------------------------------------------

namespace {
struct Geometry {
    bool ok = false;
    std::int64_t x = 0, y = 0, width = 0, height = 0, border = 0;
    std::int64_t left = 0, right = 0, top = 0, bottom = 0; // frame extents
};
} // namespace

static Geometry readGeometry(xcb_connection_t* c, xcb_window_t root, xcb_window_t w,
                             xcb_atom_t extentsAtom, std::uint64_t& roundTrips) {
    Geometry g;
    auto geo = xcb_get_geometry(c, w);
    auto pos = xcb_translate_coordinates(c, w, root, 0, 0);
    auto ext = askProperty(c, w, extentsAtom);
    ++roundTrips;
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_geometry_reply_t> gr(xcb_get_geometry_reply(c, geo, &error));
    std::free(error);
    error = nullptr;
    Reply<xcb_translate_coordinates_reply_t> pr(xcb_translate_coordinates_reply(c, pos, &error));
    std::free(error);
    const auto extents = takeProperty(c, ext).longs();
    if (!gr || !pr) return g;
    g.ok = true;
    g.x = pr->dst_x;
    g.y = pr->dst_y;
    g.width = gr->width;
    g.height = gr->height;
    g.border = gr->border_width;
    if (extents.size() >= 4) {
        g.left = extents[0];
        g.right = extents[1];
        g.top = extents[2];
        g.bottom = extents[3];
    }
    return g;
}

namespace {
// The outer frame: the client's inside rectangle widened by its own border and by the
// window manager's decorations.
Rect outerOf(const Geometry& g) {
    Rect r;
    r.Left = toInt32(g.x - g.border - g.left);
    r.Top = toInt32(g.y - g.border - g.top);
    r.Right = toInt32(g.x + g.width + g.border + g.right);
    r.Bottom = toInt32(g.y + g.height + g.border + g.bottom);
    return r;
}

bool sameRect(const Rect& a, const Rect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}
} // namespace

bool X11Backend::frame(Handle window, Rect& out) {
    if (broken() || window == 0) return false;
    drainEvents();
    const Geometry g = readGeometry(c_, root_, window, atoms_.frameExtents, roundTrips_);
    if (!g.ok) return false;
    out = outerOf(g);
    return true;
}

bool X11Backend::moveResize(Handle window, int x, int y, int width, int height, bool /*repaint*/) {
    if (broken() || window == 0) return false;
    drainEvents();
    auto checkCookie = askProperty(c_, root_, atoms_.supportingWmCheck);
    auto stateCookie = askProperty(c_, window, atoms_.wmState);
    // One batch: the geometry's replies come after these two, so taking them costs nothing.
    const Geometry g = readGeometry(c_, root_, window, atoms_.frameExtents, roundTrips_);
    const auto check = takeProperty(c_, checkCookie).longs();
    const auto state = takeProperty(c_, stateCookie).longs();
    if (!g.ok) return false;
    const bool managed = isManaged(check, state);

    // X11 has 16-bit positions and sizes; everything is worked out in 64 bits first.
    // The server keeps every window's position on the screen in 16 bits too, so the client
    // inside the frame must stay within them, or its position (and GetWindowRect) wraps.
    const std::int64_t ox = clamp64(x, INT16_MIN, INT16_MAX - g.left - g.border);
    const std::int64_t oy = clamp64(y, INT16_MIN, INT16_MAX - g.top - g.border);
    // The frame is an X window too: its size, decorations included, must fit 16 bits.
    const std::int64_t sideways = g.left + g.right + 2 * g.border;
    const std::int64_t upright = g.top + g.bottom + 2 * g.border;
    const std::int64_t cw = clamp64(std::int64_t{width} - sideways, 1,
                                    std::max<std::int64_t>(1, UINT16_MAX - sideways));
    const std::int64_t ch =
        clamp64(std::int64_t{height} - upright, 1, std::max<std::int64_t>(1, UINT16_MAX - upright));
    Rect target;
    target.Left = toInt32(ox);
    target.Top = toInt32(oy);
    target.Right = toInt32(ox + cw + sideways);
    target.Bottom = toInt32(oy + ch + upright);

    // Listen before asking, so no notification of the change can slip by.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &mask);
    if (managed) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = atoms_.moveResizeWindow;
        m.data.data32[0] = kNorthWest | (0xFu << 8) | (kSourcePager << 12);
        m.data.data32[1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(ox));
        m.data.data32[2] = static_cast<std::uint32_t>(static_cast<std::int32_t>(oy));
        m.data.data32[3] = static_cast<std::uint32_t>(cw);
        m.data.data32[4] = static_cast<std::uint32_t>(ch);
        xcb_send_event(c_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
    } else {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(static_cast<std::int32_t>(ox)),
                                        static_cast<std::uint32_t>(static_cast<std::int32_t>(oy)),
                                        static_cast<std::uint32_t>(cw),
                                        static_cast<std::uint32_t>(ch)};
        xcb_configure_window(c_, window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
    }
    xcb_flush(c_);
    const bool ok = settle([&] {
        Rect now;
        // A window that vanished meanwhile will never get there: stop waiting for it.
        if (!frame(window, now)) return true;
        return sameRect(now, target);
    });
    const std::uint32_t none = 0;
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &none);
    xcb_flush(c_);
    drainEvents();
    (void)ok; // a window manager or size hints may refuse; the request still went out
    return !broken();
}

// Waits until done() holds, re-checking after each event the server sends us. Gives up
// when nothing has happened for a while (the window manager refused or is done) or at
// the overall bound. Returns whether done() held.
bool X11Backend::settle(const std::function<bool()>& done) {
    if (done()) return true;
    if (settleTimeoutMs_ <= 0) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(settleTimeoutMs_);
    const auto quiet = std::chrono::milliseconds(std::min(settleTimeoutMs_, settleQuietMs_));
    auto lastActivity = Clock::now();
    const int fd = xcb_get_file_descriptor(c_);
    while (!broken()) {
        bool got = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            std::free(e);
            got = true;
        }
        if (got) {
            lastActivity = Clock::now();
            if (done()) return true;
            continue;
        }
        const auto now = Clock::now();
        const auto until = std::min(deadline, lastActivity + quiet);
        if (now >= until) break;
        pollfd p{fd, POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        ::poll(&p, 1, static_cast<int>(wait.count()) + 1);
    }
    ++settleGiveUps_;
    return done();
}

// --- stacking -----------------------------------------------------------------------------

bool X11Backend::raise(Handle window) {
    if (broken() || window == 0) return false;
    drainEvents();
    auto checkCookie = askProperty(c_, root_, atoms_.supportingWmCheck);
    auto stateCookie = askProperty(c_, window, atoms_.wmState);
    auto attrCookie = xcb_get_window_attributes(c_, window);
    ++roundTrips_;
    const auto check = takeProperty(c_, checkCookie).longs();
    const auto state = takeProperty(c_, stateCookie).longs();
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c_, attrCookie, &error));
    std::free(error);
    if (!attrs) return false;
    const bool managed = isManaged(check, state);

    // The restack of the frame among the root's children is what the wait looks for.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    if (managed) xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    if (managed) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window;
        m.type = atoms_.activeWindow;
        m.data.data32[0] = kSourcePager;
        m.data.data32[1] = XCB_CURRENT_TIME;
        m.data.data32[2] = 0;
        xcb_send_event(c_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
    }
    // Some window managers activate without raising; the configure (redirected to the
    // window manager when it manages the window) raises there too.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c_);
    if (managed) {
        settle([&] { return onTop(window); });
        const std::uint32_t none = 0;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &none);
        xcb_flush(c_);
    } else {
        // With nobody in between, the window is on top once the server has read the
        // configure: whoever looks after the return must see it there.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        ++roundTrips_;
    }
    drainEvents();
    return !broken();
}

// Whether no ordinary window stands above window in the server's stacking order; docks
// and windows asked to stay above keep their layer.
bool X11Backend::onTop(Handle window) {
    std::vector<Handle> order; // top first
    if (!listWindows(order)) return false;
    auto at = std::find(order.begin(), order.end(), window);
    if (at == order.end()) return false;
    const std::vector<Handle> higher(order.begin(), at);
    if (higher.empty()) return true;
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (Handle w : higher)
        cookies.emplace_back(askProperty(c_, w, atoms_.netWmState),
                             askProperty(c_, w, atoms_.netWmWindowType));
    ++roundTrips_;
    bool top = true;
    for (auto& [stateCookie, typeCookie] : cookies) {
        bool layered = false;
        for (std::uint32_t a : takeProperty(c_, stateCookie).longs())
            if (a == atoms_.netWmStateAbove) layered = true;
        for (std::uint32_t a : takeProperty(c_, typeCookie).longs())
            if (a == atoms_.typeDock || a == atoms_.typeDesktop) layered = true;
        if (!layered) top = false;
    }
    return top;
}

} // namespace winsys::x11
