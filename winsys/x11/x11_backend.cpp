// SPDX-License-Identifier: MIT
// x11_backend.cpp: the X11 connection, its atoms, and the window facts the enumeration snapshots.
#include "x11_backend.h"

#include "replies.h"
#include "title_text.h"
#include "winsys/settle.h"
#include "winsys/window_id.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace winsys::x11 {

namespace {

// The WM_STATE values this code tests, taken from the first long of the property: withdrawn (0)
// and iconic (3); normal (1) is never compared against.
constexpr std::uint32_t kWithdrawnState = 0;
constexpr std::uint32_t kIconicState = 3;

} // namespace

// --- connection -------------------------------------------------------------------------------

std::unique_ptr<X11Backend> X11Backend::open(const char* display, WhyNot why) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(display, &screen);
    // xcb_connect hands back a connection object even when connecting fails, with the failure
    // flagged on it, so that object still has to be disconnected.
    if (!c || xcb_connection_has_error(c)) {
        // With a null display xcb used $DISPLAY itself, so it is read again only to word the
        // message; unset and empty both count as no display. For example, DISPLAY="" gives
        // noDisplay and the text `Cannot open the X display "": no display is set (DISPLAY is
        // empty).`
        const char* name = display ? display : std::getenv("DISPLAY");
        const bool named = name && *name;
        std::string detail = "Cannot open the X display \"";
        detail += named ? name : "";
        detail += named ? "\": the X server is not reachable."
                        : "\": no display is set (DISPLAY is empty).";
        why.say(named ? Reason::Code::displayUnreachable : Reason::Code::noDisplay,
                std::move(detail));
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    // From here on the unique_ptr owns the connection, so the failure return below disconnects it
    // through the destructor.
    std::unique_ptr<X11Backend> backend(new X11Backend(c, screen));
    if (backend->root_ == 0 || !backend->internAtoms()) {
        why.say(Reason::Code::protocolWrong,
                "The X display answered, but its screen or atoms could not be read.");
        return nullptr;
    }
    return backend;
}

// Walks the setup's screens to the one xcb_connect chose; root_ stays 0 if the index is beyond
// them, and open then refuses the connection.
X11Backend::X11Backend(xcb_connection_t* connection, int screen) : c_(connection) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it))
        if (i == screen) root_ = it.data->root;
}

X11Backend::~X11Backend() {
    if (c_) xcb_disconnect(c_);
}

// Once xcb flags an error on a connection it stays flagged, so every operation that checks this
// keeps answering as if no window existed.
bool X11Backend::broken() const {
    return xcb_connection_has_error(c_) != 0;
}

int X11Backend::displayConnection() const {
    return xcb_get_file_descriptor(c_);
}

// An empty Reason means the connection is healthy.
Reason X11Backend::failure() {
    if (!broken()) return {};
    return {Reason::Code::displayLost, "X", "the connection to the X server was lost"};
}

// Every request is sent before any reply is read, so the whole table costs one round trip;
// only_if_exists is 0, so missing atoms get created rather than coming back as NONE.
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
        {"_GTK_FRAME_EXTENTS", &a.shadowExtents},
        {"_NET_MOVERESIZE_WINDOW", &a.moveResizeWindow},
        {"_NET_ACTIVE_WINDOW", &a.activeWindow},
        {"COMPOUND_TEXT", &a.compoundText},
        {"_NET_WM_PID", &a.netWmPid},
    };
    // These two atoms are predefined by the protocol and need no request.
    a.wmName = XCB_ATOM_WM_NAME;
    a.wmClass = XCB_ATOM_WM_CLASS;
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const Name& n : names)
        cookies.push_back(
            xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(n.text)), n.text));
    ++roundTrips_;
    bool ok = true;
    // names[i] and cookies[i] share an index. Every reply is taken even after a failure, so none
    // is left queued; a failed one leaves its slot at NONE and makes the result false.
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto r = take(c_, xcb_intern_atom_reply, cookies[i]);
        if (!r) ok = false;
        *names[i].slot = r ? r->atom : std::uint32_t{XCB_ATOM_NONE};
    }
    return ok;
}

// Errors of requests sent without a reply (a configure of a window that just vanished)
// arrive as events; nobody needs them, but they must not pile up. Once awaitChange listens on
// the root, a change among them is remembered for its next call.
void X11Backend::drainEvents() {
    // Events come back malloc'd, so they are released with free.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        if (tellsOfChange(e)) changeHeard_ = true;
        std::free(e);
    }
}

// --- the window manager -------------------------------------------------------------------

bool X11Backend::managed(const std::vector<std::uint32_t>& rootCheck,
                         const std::vector<std::uint32_t>& wmState) {
    // No WM_STATE, a withdrawn one, or no check window on the root means unmanaged, with no
    // request made.
    if (wmState.empty() || wmState[0] == kWithdrawnState || rootCheck.empty() || rootCheck[0] == 0)
        return false;
    // Asks the check window for its own _NET_SUPPORTING_WM_CHECK and passes that reply, with the
    // root's value, to checkWindowAlive.
    auto self = askProperty(c_, rootCheck[0], atoms_.supportingWmCheck);
    ++roundTrips_;
    return checkWindowAlive(rootCheck, takeProperty(c_, self));
}

// Gives up when nothing has happened for a while (the window manager refused or is done)
// or at the overall bound. Looks again after every batch of events.
bool X11Backend::settle(const std::function<bool()>& done) {
    // A timeout of zero or less means one look and no waiting.
    if (settleTimeoutMs_ <= 0) return done();
    SettleBound bound(settleTimeoutMs_);
    // The quiet period can never exceed the whole bound: timeout 1000 and quiet 200 give idle 200,
    // while timeout 100 gives idle 100.
    bound.idle = std::chrono::milliseconds(std::min(settleTimeoutMs_, settleQuietMs_));
    const int fd = xcb_get_file_descriptor(c_);
    const auto drained = [&] {
        bool got = false;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            std::free(e);
            got = true;
        }
        return got;
    };
    // done() is checked before broken(), so a state reached just before the connection failed
    // still counts as reached.
    const auto look = [&] { return done() ? Seen::there : broken() ? Seen::stop : Seen::notYet; };
    const auto events = [&](SettleClock::time_point until) {
        // Events already queued count as activity without touching the socket.
        if (drained()) return true;
        pollfd p{fd, POLLIN, 0};
        // The remaining time is truncated to whole milliseconds. The +1 keeps a 0.4 ms remainder
        // from turning into a zero-timeout poll that would return at once: 5.7 ms left gives a
        // poll of 6 ms.
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - SettleClock::now());
        ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, wait.count())) + 1);
        // poll only reports the socket as readable; xcb_poll_for_event is what reads and parses
        // the data.
        return drained();
    };
    if (winsys::settle(bound, look, events)) return true;
    // Counted for unsettled().
    ++settleGiveUps_;
    return false;
}

// --- facts --------------------------------------------------------------------------------

std::vector<FactCookies> X11Backend::askFacts(const std::vector<Handle>& windows) {
    // Six requests per window and no reads; the caller must flush, and either take the replies or
    // discard them.
    std::vector<FactCookies> cookies;
    cookies.reserve(windows.size());
    for (Handle w : windows)
        cookies.push_back({xcb_get_window_attributes(c_, w), askProperty(c_, w, atoms_.netWmName),
                           askProperty(c_, w, atoms_.wmClass), askProperty(c_, w, atoms_.wmState),
                           askProperty(c_, w, atoms_.netWmState),
                           askProperty(c_, w, atoms_.netWmWindowType)});
    return cookies;
}

// Tells xcb to drop each of the six replies when it arrives, instead of holding them until they
// are read.
void X11Backend::discardFacts(const std::vector<FactCookies>& cookies) {
    for (const FactCookies& k : cookies)
        for (unsigned int sequence : {k.attributes.sequence, k.netName.sequence, k.wmClass.sequence,
                                      k.wmState.sequence, k.netState.sequence, k.type.sequence})
            xcb_discard_reply(c_, sequence);
}

std::vector<X11Backend::Facts> X11Backend::takeFacts(const std::vector<Handle>& windows,
                                                     const std::vector<FactCookies>& cookies) {
    // facts[i] belongs to windows[i] and to cookies[i].
    std::vector<Facts> facts(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        Facts& f = facts[i];
        const FactCookies& k = cookies[i];
        // A window that is gone yields a null reply here. Its property replies are still taken
        // below, so none of them stays queued.
        const auto attrs = take(c_, xcb_get_window_attributes_reply, k.attributes);
        f.exists = attrs != nullptr;
        if (attrs) f.mapState = attrs->map_state;

        const Property name = takeProperty(c_, k.netName);
        // Only a UTF8_STRING of 8-bit units counts. Any other _NET_WM_NAME leaves hasNetName
        // false, so WM_NAME is tried in the second batch.
        if (name.present && name.type == atoms_.utf8String && name.format == 8) {
            f.hasNetName = f.hasName = true;
            f.title = titleFrom(name.bytes, TitleEncoding::Utf8);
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
            // The first long is the state; the icon window that may follow it is not used.
            f.wmState = state[0];
        }
        f.hidden = takeProperty(c_, k.netState).holds(atoms_.netWmStateHidden);
        f.shellWindow = desktopType(takeProperty(c_, k.type));
        // A gone window's facts are reset to defaults, even if a property reply arrived before it
        // vanished.
        if (!f.exists) f = Facts{};
    }

    // WM_NAME only for the windows without _NET_WM_NAME, in a second batch.
    std::vector<std::pair<std::size_t, xcb_get_property_cookie_t>> names;
    // Only existing windows without a usable _NET_WM_NAME are asked, so this batch is skipped
    // entirely when every window has one.
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (facts[i].exists && !facts[i].hasNetName)
            names.emplace_back(i, askProperty(c_, windows[i], atoms_.wmName));
    // Nothing is flushed or counted when no window needs the fallback.
    if (!names.empty()) {
        xcb_flush(c_);
        ++roundTrips_;
    }
    for (auto& [i, cookie] : names) {
        const Property p = takeProperty(c_, cookie);
        if (!p.present || p.format != 8) continue;
        Facts& f = facts[i];
        f.hasName = true;
        // The encoding follows the property's type. UTF8_STRING and COMPOUND_TEXT are named;
        // STRING and any other type are read as Latin-1.
        f.title = titleFrom(p.bytes, p.type == atoms_.utf8String     ? TitleEncoding::Utf8
                                     : p.type == atoms_.compoundText ? TitleEncoding::CompoundText
                                                                     : TitleEncoding::Latin1);
    }
    return facts;
}

std::vector<X11Backend::Facts> X11Backend::readFacts(const std::vector<Handle>& windows) {
    // An empty list sends nothing and counts no round trip.
    if (windows.empty()) return {};
    const std::vector<FactCookies> cookies = askFacts(windows);
    xcb_flush(c_);
    ++roundTrips_;
    return takeFacts(windows, cookies);
}

std::vector<X11Backend::Facts> X11Backend::factsOf(const std::vector<Handle>& windows) {
    // Returns one empty Facts per window, so indexes still line up with windows.
    if (broken()) return std::vector<Facts>(windows.size());
    drainEvents();
    return readFacts(windows);
}

std::vector<X11Backend::Client> X11Backend::clients() {
    std::vector<Client> found;
    if (broken()) return found;
    drainEvents();
    // First round trip: the stacking list, which is needed before anything about its windows can
    // be asked.
    auto listCookie = askProperty(c_, root_, atoms_.clientListStacking);
    xcb_flush(c_);
    ++roundTrips_;
    const std::vector<std::uint32_t> ids = takeProperty(c_, listCookie).longs();
    struct Cookies {
        GeometryCookies geometry;
        xcb_get_property_cookie_t pid;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(ids.size());
    // Second round trip: geometry and _NET_WM_PID for every listed window, pipelined.
    for (std::uint32_t w : ids)
        cookies.push_back(
            {askGeometry(c_, root_, w, extentAtoms()), askProperty(c_, w, atoms_.netWmPid)});
    if (!ids.empty()) {
        xcb_flush(c_);
        ++roundTrips_;
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const Geometry g = takeGeometry(c_, cookies[i].geometry);
        const Property pid = takeProperty(c_, cookies[i].pid);
        // Both replies are taken before a gone window is skipped, so neither stays queued.
        if (!g.ok) continue;
        Client c;
        c.window = ids[i];
        // The pid counts only as a CARDINAL with at least one value; otherwise it stays 0.
        if (pid.type == XCB_ATOM_CARDINAL && !pid.longs().empty()) c.pid = pid.longs()[0];
        c.frame = outerOf(g);
        found.push_back(c);
    }
    return found;
}

bool X11Backend::desktopType(const Property& type) const {
    return type.holds(atoms_.typeDesktop) || type.holds(atoms_.typeDock);
}

bool X11Backend::desktopsOwn(Handle window) {
    // This is always asked afresh, never taken from an enumeration's snapshot.
    if (broken() || window == 0) return false;
    drainEvents();
    auto cookie = askProperty(c_, window, atoms_.netWmWindowType);
    ++roundTrips_;
    return desktopType(takeProperty(c_, cookie));
}

X11Backend::Facts X11Backend::factsFor(Handle window) {
    // While an enumeration runs, a listed window is answered from its snapshot without a request.
    // A window the snapshot does not hold falls through to a fresh read.
    if (const auto* snapshot = snapshot_.current()) {
        auto it = snapshot->find(window);
        if (it != snapshot->end()) return it->second;
    }
    if (broken() || window == 0) return Facts{};
    drainEvents();
    // The one-element list is never empty, so readFacts always returns one entry.
    return readFacts({window}).front();
}

// --- the list -----------------------------------------------------------------------------

bool X11Backend::enumerate(EnumCallback visit, std::intptr_t param) {
    Listing listing;
    if (!visit || !list(listing, true)) return false;
    std::unordered_map<Handle, Facts> snapshot;
    snapshot.reserve(listing.windows.size());
    for (std::size_t i = 0; i < listing.windows.size(); ++i)
        snapshot.emplace(listing.windows[i], std::move(listing.facts[i]));

    // While held lives, that is, for the whole callback loop, the per-window operations called
    // from visit answer from this map.
    const auto held = snapshot_.hold(snapshot);
    // The count tells the geometry and pid caches which enumeration their data belongs to.
    ++enumerations_;
    for (Handle w : listing.windows)
        if (visit(w, param) == 0) break;
    return true;
}

Handle X11Backend::find(const char* className, const std::string& title) {
    Listing listing;
    // The listing is top first, so the topmost match wins.
    if (!list(listing, true)) return 0;
    for (std::size_t i = 0; i < listing.windows.size(); ++i) {
        const Facts& f = listing.facts[i];
        // The title must match the UTF-8 title byte for byte; a window without any title never
        // matches, not even an empty one.
        if (!f.exists || !f.hasName || f.title != title) continue;
        // A null className matches any class, including none.
        if (className && (!f.hasClass || f.className != className)) continue;
        return listing.windows[i];
    }
    return 0;
}

// --- per-window facts ---------------------------------------------------------------------

bool X11Backend::title(Handle window, std::string& out) {
    const Facts f = factsFor(window);
    // out is left untouched when false is returned.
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
    // Either ICCCM's iconic WM_STATE or EWMH's hidden flag counts.
    return f.exists && ((f.hasWmState && f.wmState == kIconicState) || f.hidden);
}

bool X11Backend::visible(Handle window) {
    const Facts f = factsFor(window);
    // Dock and desktop windows are never reported visible.
    if (!f.exists || f.shellWindow) return false;
    // A window manager's WM_STATE says whether the desktop shows the window (an iconic
    // one counts, as a minimised window does); without one, the map state says it.
    if (f.hasWmState) return f.wmState != kWithdrawnState;
    // Without WM_STATE, unviewable (mapped under an unmapped parent) counts as visible; only
    // unmapped does not.
    return f.mapState != XCB_MAP_STATE_UNMAPPED;
}

// --- stable ids -------------------------------------------------------------------------------

// The X window id itself, as X11 tools write it.
std::string X11Backend::windowId(Handle window) {
    // Window 0 gives an empty id.
    return window == 0 ? std::string() : hexId(window);
}

// Only a window the enumeration lists: an id may name any X window, a frame or the root too.
Handle X11Backend::windowById(const std::string& id) {
    const auto number = idFromText<Handle>(id);
    // Text that is not an id gives 0 without contacting the server.
    if (!number) return 0;
    Listing listing;
    // Facts are not needed here, only membership, so the listing is read without them.
    if (!list(listing, false)) return 0;
    const Handle window = *number;
    return std::find(listing.windows.begin(), listing.windows.end(), window) !=
                   listing.windows.end()
               ? window
               : 0;
}

} // namespace winsys::x11
