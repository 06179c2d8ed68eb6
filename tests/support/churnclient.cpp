// SPDX-License-Identifier: MIT
// churnclient.cpp: an X client that creates, renames, hides and destroys windows without pause.
//
//   churnclient LOG SEED MAX_WINDOWS [PAUSE_US]
//
// Every title is appended to LOG (one a line, written before the title reaches the server),
// so a reader of LOG knows each title any of these windows ever carried. Runs until killed,
// until its parent dies, or until the X connection breaks; "C" lines in LOG count creations.
#include "tests/support/x11_atom.h"

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;
xcb_atom_t netWmName, utf8, wmChangeState;
int logFd = -1;
volatile std::sig_atomic_t stop = 0;

xcb_atom_t atom(const char* name) {
    return testsupport::internAtom(c, name);
}

// One write per line: the line is in the file before the server hears of the title.
void note(const std::string& line) {
    const std::string text = line + '\n';
    if (write(logFd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::_Exit(3);
}

struct Win {
    xcb_window_t id;
    bool latin1; // titled by WM_NAME as STRING only, as old clients do
    bool mapped;
};

// What a STRING property's bytes say as UTF-8: STRING is Latin-1.
std::string latin1AsUtf8(const std::string& bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

void title(const Win& w, const std::string& text) {
    note("T " + (w.latin1 ? latin1AsUtf8(text) : text));
    if (w.latin1)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w.id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
    else
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w.id, netWmName, utf8, 8,
                            static_cast<std::uint32_t>(text.size()), text.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: churnclient LOG SEED MAX_WINDOWS [PAUSE_US]\n");
        return 2;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::signal(SIGTERM, [](int) { stop = 1; });
    logFd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (logFd < 0) return 1;
    std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
    const std::size_t most = std::strtoul(argv[3], nullptr, 10);
    const useconds_t pause = argc > 4 ? static_cast<useconds_t>(std::atoi(argv[4])) : 2000;

    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    netWmName = atom("_NET_WM_NAME");
    utf8 = atom("UTF8_STRING");
    wmChangeState = atom("WM_CHANGE_STATE");

    // Few titles for many windows: the same title comes back on new windows, and two
    // live windows often share one.
    const std::vector<std::string> pool = {
        "Churn", "Churn 1", "Churn 2", "エディタ — 無題",   "Terminal", "Terminal ",
        "a",     "Ωmega",   "Churn 3", "Viewer: image.png", "😀 Emoji",  "Churn 4"};
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<Win> wins;
    unsigned long serial = 0;
    auto fresh = [&]() -> std::string {
        if (rng() % 3 == 0) return "Churn #" + std::to_string(serial++);
        return pool[pick(pool.size())];
    };

    for (unsigned long step = 0; !stop; ++step) {
        const unsigned r = rng() % 100;
        if (wins.size() < most && (r < 30 || wins.empty())) {
            Win w{xcb_generate_id(c), rng() % 4 == 0, false};
            const std::uint32_t back[] = {screen->white_pixel};
            xcb_create_window(
                c, XCB_COPY_FROM_PARENT, w.id, screen->root, static_cast<std::int16_t>(pick(1200)),
                static_cast<std::int16_t>(pick(900)), static_cast<std::uint16_t>(50 + pick(400)),
                static_cast<std::uint16_t>(50 + pick(300)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                screen->root_visual, XCB_CW_BACK_PIXEL, back);
            note("C");
            title(w, fresh());
            static const char cls[] = "churn\0Churn";
            xcb_icccm_set_wm_class(c, w.id, sizeof cls, cls);
            xcb_icccm_wm_hints_t hints{};
            xcb_icccm_wm_hints_set_input(&hints, 1);
            if (rng() % 6 == 0)
                xcb_icccm_wm_hints_set_iconic(&hints);
            else
                xcb_icccm_wm_hints_set_normal(&hints);
            xcb_icccm_set_wm_hints(c, w.id, &hints);
            if (rng() % 8 != 0) { // a few are never mapped at all
                xcb_map_window(c, w.id);
                w.mapped = true;
            }
            wins.push_back(w);
        } else if (!wins.empty()) {
            const std::size_t i = pick(wins.size());
            Win& w = wins[i];
            if (r < 55) {
                xcb_destroy_window(c, w.id);
                wins.erase(wins.begin() + static_cast<std::ptrdiff_t>(i));
            } else if (r < 75) {
                title(w, fresh());
            } else if (r < 83 && w.mapped) {
                // Withdrawn as ICCCM asks: the unmap plus a synthetic UnmapNotify.
                xcb_unmap_window(c, w.id);
                xcb_unmap_notify_event_t e{};
                e.response_type = XCB_UNMAP_NOTIFY;
                e.event = screen->root;
                e.window = w.id;
                xcb_send_event(c, 0, screen->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&e));
                w.mapped = false;
            } else if (r < 91 && w.mapped) {
                xcb_client_message_event_t m{};
                m.response_type = XCB_CLIENT_MESSAGE;
                m.format = 32;
                m.window = w.id;
                m.type = wmChangeState;
                m.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
                xcb_send_event(c, 0, screen->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&m));
            } else if (!w.mapped) {
                xcb_map_window(c, w.id);
                w.mapped = true;
            }
        }
        xcb_flush(c);
        // Now and then a round trip, so the client never runs far ahead of the server.
        if (step % 32 == 0) {
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            while (xcb_generic_event_t* e = xcb_poll_for_event(c))
                std::free(e);
        }
        if (xcb_connection_has_error(c)) return 1;
        if (pause) usleep(pause);
    }
    xcb_disconnect(c);
    return 0;
}
