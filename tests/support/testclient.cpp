// SPDX-License-Identifier: MIT
// testclient.cpp: makes real X windows with chosen titles, classes, sizes and states for the X11
// tests.
//
// Commands come from the arguments (one command per argument) and then from stdin, one
// per line; every command answers exactly one line on stdout, "ok ..." or "error ...".
//
//   create KEY=VALUE...     make a window; answers "ok ID"
//   many N KEY=VALUE...     make N windows, "#" in name/wmname/pid replaced by 0..N-1;
//                           "ok ID..."
//   set ID KEY=VALUE...     change name, wmname, wmname8, instance/class, type, pid, shadows of
//                           a window
//   retitle ID TITLE        give it another _NET_WM_NAME (as set ID name=TITLE)
//   show ID | hide ID       map; withdraw (unmap plus the synthetic UnmapNotify ICCCM asks for)
//   minimise ID             ask the window manager to iconify (WM_CHANGE_STATE)
//   destroy ID              destroy the window
//   settle [SECONDS]        wait (SECONDS, default 60, + 50 ms a window at most) until the
//                           window manager has taken every window into the state asked for
//                           and lists the managed ones in _NET_CLIENT_LIST; "ok" or
//                           "error timeout"
//   sync                    a round trip to the server; "ok"
//   quit
//
// Keys: name=UTF-8 _NET_WM_NAME; wmname=WM_NAME as STRING (Latin-1 bytes); wmname8=WM_NAME
// typed UTF8_STRING; instance=, class= (WM_CLASS); x= y= w= h= border=; state=normal|iconic
// (WM_HINTS initial state)|hidden (_NET_WM_STATE_HIDDEN)|withdrawn (never mapped);
// type=normal|dock|desktop; min=WxH max=WxH inc=WxH (WM_NORMAL_HINTS); position=1 (USPosition);
// override=1 (override-redirect, as menus and tooltips are; mapped at once); pid=N (the
// _NET_WM_PID the window claims, this process's own unless given; 0 for none);
// shadows=L,R,T,B (_GTK_FRAME_EXTENTS: the window draws shadows of these widths inside itself,
// and asks for no decorations in _MOTIF_WM_HINTS, as a GTK window with a header bar does).
// Values take %XX escapes, so titles may hold spaces and any byte. IDs are decimal or 0x hex.
// The verbs and keys that wayland_testwindow and testwindows share mean the same there.
#include "tests/support/escape.h"
#include "tests/support/x11_atom.h"

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;

xcb_atom_t atom(const char* name) {
    return testsupport::internAtom(c, name);
}

struct Atoms {
    xcb_atom_t netWmName, utf8, netWmState, hidden, type, typeNormal, typeDock, typeDesktop,
        wmState, wmChangeState, check, clientList, netWmPid, nudge, gtkFrameExtents, motifHints;
} A;

// What settle waits for: the WM_STATE the window manager should end up setting.
enum class Want { Normal, Iconic, NormalOrIconic, Withdrawn };
std::map<xcb_window_t, Want> windows;

using Options = std::map<std::string, std::string>;
using testsupport::options;

bool pair(const std::string& text, std::int32_t& a, std::int32_t& b) {
    return std::sscanf(text.c_str(), "%dx%d", &a, &b) == 2;
}

void setText(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const std::string& text) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, text.size(), text.data());
}

void applyLabels(xcb_window_t w, const Options& o) {
    if (auto it = o.find("name"); it != o.end()) setText(w, A.netWmName, A.utf8, it->second);
    if (auto it = o.find("wmname"); it != o.end())
        setText(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, it->second);
    if (auto it = o.find("wmname8"); it != o.end())
        setText(w, XCB_ATOM_WM_NAME, A.utf8, it->second);
    if (o.count("instance") || o.count("class")) {
        const std::string instance = o.count("instance") ? o.at("instance") : "testclient";
        const std::string cls = o.count("class") ? o.at("class") : "TestClient";
        std::string both = instance + '\0' + cls + '\0';
        setText(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, both);
    }
    if (auto it = o.find("type"); it != o.end()) {
        const xcb_atom_t t = it->second == "dock"      ? A.typeDock
                             : it->second == "desktop" ? A.typeDesktop
                                                       : A.typeNormal;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.type, XCB_ATOM_ATOM, 32, 1, &t);
    }
    if (auto it = o.find("pid"); it != o.end()) {
        const auto pid = static_cast<std::uint32_t>(std::strtoul(it->second.c_str(), nullptr, 10));
        if (pid == 0)
            xcb_delete_property(c, w, A.netWmPid);
        else
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.netWmPid, XCB_ATOM_CARDINAL, 32, 1,
                                &pid);
    }
    if (auto it = o.find("shadows"); it != o.end()) {
        std::uint32_t e[4] = {};
        if (std::sscanf(it->second.c_str(), "%u,%u,%u,%u", &e[0], &e[1], &e[2], &e[3]) == 4)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.gtkFrameExtents, XCB_ATOM_CARDINAL,
                                32, 4, e);
        // Flags: decorations given; decorations: none.
        const std::uint32_t motif[5] = {2, 0, 0, 0, 0};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.motifHints, A.motifHints, 32, 5, motif);
    }
}

std::string named(std::string text, int index) {
    for (std::size_t at; (at = text.find('#')) != std::string::npos;)
        text.replace(at, 1, std::to_string(index));
    return text;
}

xcb_window_t create(const Options& o) {
    auto num = [&](const char* key, int fallback) {
        auto it = o.find(key);
        return it == o.end() ? fallback : std::atoi(it->second.c_str());
    };
    const xcb_window_t w = xcb_generate_id(c);
    const std::uint32_t values[] = {screen->white_pixel, o.count("override") ? 1u : 0u};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, num("x", 100), num("y", 100),
                      num("w", 200), num("h", 150), num("border", 0), XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    // As toolkits do: a compositor that names no X11 window to its scripts (KWin 6) leaves
    // the process among what tells its windows apart.
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.netWmPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
    applyLabels(w, o);

    xcb_size_hints_t size{};
    if (o.count("position")) {
        xcb_icccm_size_hints_set_position(&size, 1, num("x", 100), num("y", 100));
        xcb_icccm_size_hints_set_size(&size, 1, num("w", 200), num("h", 150));
    }
    std::int32_t a, b;
    if (o.count("min") && pair(o.at("min"), a, b)) xcb_icccm_size_hints_set_min_size(&size, a, b);
    if (o.count("max") && pair(o.at("max"), a, b)) xcb_icccm_size_hints_set_max_size(&size, a, b);
    if (o.count("inc") && pair(o.at("inc"), a, b)) xcb_icccm_size_hints_set_resize_inc(&size, a, b);
    xcb_icccm_set_wm_normal_hints(c, w, &size);

    const std::string state = o.count("state") ? o.at("state") : "normal";
    xcb_icccm_wm_hints_t hints{};
    xcb_icccm_wm_hints_set_input(&hints, 1);
    if (state == "iconic")
        xcb_icccm_wm_hints_set_iconic(&hints);
    else
        xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, w, &hints);
    if (state == "hidden")
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, A.netWmState, XCB_ATOM_ATOM, 32, 1,
                            &A.hidden);

    if (state == "withdrawn" || o.count("override")) {
        // No window manager ever takes on an override-redirect window: nothing to wait for.
        if (o.count("override")) xcb_map_window(c, w);
        windows[w] = Want::Withdrawn;
    } else {
        xcb_map_window(c, w);
        windows[w] = state == "iconic"   ? Want::Iconic
                     : state == "hidden" ? Want::NormalOrIconic
                                         : Want::Normal;
    }
    return w;
}

bool windowManagerRuns() {
    auto r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, A.check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool yes = r && xcb_get_property_value_length(r) == 4;
    std::free(r);
    return yes;
}

// Whether the window manager has put each window of pending into its wanted state; the
// settled ones leave pending, so each round asks only about the rest.
bool settled(std::vector<xcb_window_t>& pending) {
    // Some window managers (fluxbox) set WM_STATE before they list the window.
    auto listCookie =
        xcb_get_property(c, 0, screen->root, A.clientList, XCB_ATOM_WINDOW, 0, 0x3FFFFFFF);
    std::vector<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t w : pending)
        cookies.push_back(xcb_get_property(c, 0, w, A.wmState, A.wmState, 0, 2));
    std::vector<xcb_window_t> listed;
    if (auto r = xcb_get_property_reply(c, listCookie, nullptr)) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        listed.assign(ids, ids + xcb_get_property_value_length(r) / 4);
        std::free(r);
    }
    std::sort(listed.begin(), listed.end());
    auto isListed = [&](xcb_window_t w) {
        return std::binary_search(listed.begin(), listed.end(), w);
    };
    std::vector<xcb_window_t> still;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto r = xcb_get_property_reply(c, cookies[i], nullptr);
        std::uint32_t state = 0;
        if (r && xcb_get_property_value_length(r) >= 4)
            state = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
        std::free(r);
        bool ok = false;
        switch (windows[pending[i]]) {
        case Want::Normal:
            ok = state == 1 && isListed(pending[i]);
            break;
        case Want::Iconic:
            ok = state == 3 && isListed(pending[i]);
            break;
        case Want::NormalOrIconic:
            ok = (state == 1 || state == 3) && isListed(pending[i]);
            break;
        case Want::Withdrawn:
            ok = state == 0;
            break;
        }
        if (!ok) still.push_back(pending[i]);
    }
    pending.swap(still);
    return pending.empty();
}

void drain() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c))
        std::free(e);
}

std::string run(const std::string& line) {
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) return "";
    drain();
    if (cmd == "create") {
        const xcb_window_t w = create(options(in));
        xcb_flush(c);
        return "ok " + std::to_string(w);
    }
    if (cmd == "many") {
        int n = 0;
        in >> n;
        const Options base = options(in);
        std::string out = "ok";
        for (int i = 0; i < n; ++i) {
            Options o = base;
            for (const char* key : {"name", "wmname", "wmname8", "pid"})
                if (o.count(key)) o[key] = named(o[key], i);
            out += ' ' + std::to_string(create(o));
        }
        xcb_flush(c);
        return out;
    }
    if (cmd == "sync") {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return "ok";
    }
    if (cmd == "settle") {
        if (!windowManagerRuns()) {
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            return "ok";
        }
        // Window managers take their time over thousands of windows.
        // A window manager starved by what runs beside it can be slow: openbox once had not
        // taken on two windows after 20 s, with a bench and other suites on two cores.
        int seconds = 60;
        if (!(in >> seconds)) seconds = 60;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds) +
                           std::chrono::milliseconds(50) * windows.size();
        std::vector<xcb_window_t> pending;
        for (auto& entry : windows)
            pending.push_back(entry.first);
        // openbox 3.6 now and then leaves a map request it has read unhandled until its next
        // event (seen: two windows unmapped for 60 s, mapped at once by a property change on
        // the root); a window manager that settles nothing for a second gets that event.
        auto nudgeAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        // Polling gently: asking too often slows the window manager down.
        while (!settled(pending)) {
            if (std::chrono::steady_clock::now() > nudgeAt) {
                const std::uint32_t one = 1;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, A.nudge,
                                    XCB_ATOM_CARDINAL, 32, 1, &one);
                xcb_flush(c);
                nudgeAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            }
            if (std::chrono::steady_clock::now() > until) {
                // Which windows the window manager left, for the failure's report.
                std::string left = "error timeout, not settled:";
                for (xcb_window_t w : pending)
                    left += ' ' + std::to_string(w);
                return left;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "ok";
    }
    if (cmd == "quit") std::exit(0);

    std::string id;
    in >> id;
    const auto w = static_cast<xcb_window_t>(std::strtoul(id.c_str(), nullptr, 0));
    if (!windows.count(w)) return "error unknown window " + id;
    if (cmd == "set") {
        applyLabels(w, options(in));
    } else if (cmd == "retitle") {
        std::string title;
        in >> title;
        applyLabels(w, {{"name", testsupport::unescape(title)}});
    } else if (cmd == "show") {
        xcb_map_window(c, w);
        windows[w] = Want::Normal;
    } else if (cmd == "hide") {
        xcb_unmap_window(c, w);
        xcb_unmap_notify_event_t e{};
        e.response_type = XCB_UNMAP_NOTIFY;
        e.event = screen->root;
        e.window = w;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        windows[w] = Want::Withdrawn;
    } else if (cmd == "minimise") {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = A.wmChangeState;
        m.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        windows[w] = Want::Iconic;
    } else if (cmd == "destroy") {
        xcb_destroy_window(c, w);
        windows.erase(w);
    } else {
        return "error unknown command " + cmd;
    }
    xcb_flush(c);
    return "ok";
}

} // namespace

int main(int argc, char** argv) {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "testclient: cannot open the X display\n");
        return 1;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    A = {atom("_NET_WM_NAME"),
         atom("UTF8_STRING"),
         atom("_NET_WM_STATE"),
         atom("_NET_WM_STATE_HIDDEN"),
         atom("_NET_WM_WINDOW_TYPE"),
         atom("_NET_WM_WINDOW_TYPE_NORMAL"),
         atom("_NET_WM_WINDOW_TYPE_DOCK"),
         atom("_NET_WM_WINDOW_TYPE_DESKTOP"),
         atom("WM_STATE"),
         atom("WM_CHANGE_STATE"),
         atom("_NET_SUPPORTING_WM_CHECK"),
         atom("_NET_CLIENT_LIST"),
         atom("_NET_WM_PID"),
         atom("_TOLVARINSKETTA_TEST_NUDGE"),
         atom("_GTK_FRAME_EXTENTS"),
         atom("_MOTIF_WM_HINTS")};
    std::ios::sync_with_stdio(false);
    for (int i = 1; i < argc; ++i)
        std::cout << run(argv[i]) << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::string answer = run(line);
        if (!answer.empty()) std::cout << answer << std::endl;
        if (xcb_connection_has_error(c)) return 1;
    }
    return 0;
}
