// SPDX-License-Identifier: MIT
// startwatch.cpp: starts a program and reports the time until the window manager lists a mapped
// window of it.
//
//   bench_startwatch [--linger MS] -- PROGRAM [ARGS...]
//
// Prints the milliseconds from fork to the first window in _NET_CLIENT_LIST whose
// _NET_WM_PID is the program's (or, when PROGRAM is a wrapper such as /usr/bin/time,
// its child's) and that is viewable. Then waits MS (default 0), ends that process with
// SIGTERM and waits for PROGRAM. Exit 1 when no window came within 60 s.
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;

xcb_atom_t intern(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

std::vector<std::uint32_t> longs(xcb_window_t w, xcb_atom_t a) {
    std::vector<std::uint32_t> out;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x3FFFFFFF), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return out;
}

pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int ppid = 0;
    std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid);
    return ppid;
}

bool viewable(xcb_window_t w) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return yes;
}

} // namespace

int main(int argc, char** argv) {
    int linger = 0;
    int i = 1;
    if (i + 1 < argc && std::strcmp(argv[i], "--linger") == 0) {
        linger = std::atoi(argv[i + 1]);
        i += 2;
    }
    if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
    if (i >= argc) {
        std::fprintf(stderr, "usage: bench_startwatch [--linger MS] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t clientList = intern("_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = intern("_NET_WM_PID");
    // Listen before looking, so no change of the list slips by. New top-level windows are
    // watched too: the server hands a program that just ended's window ids to the next one,
    // and the window manager may still list the old window when the new one is made.
    const std::uint32_t rootMask =
        XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    std::set<std::uint32_t> known;
    for (std::uint32_t w : longs(root, clientList))
        known.insert(w);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[i], argv + i);
        _exit(127);
    }

    pid_t owner = 0;
    xcb_window_t found = 0;
    std::vector<xcb_window_t> waiting; // the program's windows, managed but not yet viewable
    const auto deadline = start + std::chrono::seconds(60);
    const int fd = xcb_get_file_descriptor(c);
    bool look = true;
    while (!found && std::chrono::steady_clock::now() < deadline) {
        if (look) {
            look = false;
            for (std::uint32_t w : longs(root, clientList)) {
                if (!known.insert(w).second) continue;
                const auto pid = longs(w, wmPid);
                if (pid.empty()) continue;
                const auto p = static_cast<pid_t>(pid[0]);
                if (p != child && parentOf(p) != child) continue;
                const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
                owner = p;
                waiting.push_back(w);
            }
            for (xcb_window_t w : waiting)
                if (viewable(w)) found = w;
            if (found) break;
        }
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const auto type = e->response_type & 0x7F;
            if (type == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == clientList)
                look = true;
            if (type == XCB_MAP_NOTIFY) look = true;
            if (type == XCB_CREATE_NOTIFY) {
                known.erase(reinterpret_cast<xcb_create_notify_event_t*>(e)->window);
                look = true;
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c)) break;
        if (look) continue;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (found) std::printf("%.2f\n", ms);
    std::fflush(stdout);
    if (linger > 0) std::this_thread::sleep_for(std::chrono::milliseconds(linger));
    ::kill(owner ? owner : child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    return found ? 0 : 1;
}
