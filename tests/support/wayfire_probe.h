// SPDX-License-Identifier: MIT
// wayfire_probe.h: the tests' own view of Wayfire: requests over a socket connection of their
// own, to find, place, raise and read windows without the backend under test.
#pragma once

#include "tests/support/wait.h"
#include "winsys/wayfire/wayfire_ipc.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace wayfiretest {

using winsys::wayfire::Json;

class Probe {
public:
    Probe() {
        const char* path = std::getenv("WAYFIRE_SOCKET");
        std::string error;
        if (!path || !ipc_.connect(path, &error))
            throw std::runtime_error("no Wayfire session: " + error);
    }

    // A mapped toplevel view as list-views shows it.
    struct Facts {
        std::string id, title;
        bool minimized = false;
        winsys::Rect frame;     // geometry: the outer frame
        winsys::Rect client;    // base-geometry
        winsys::Rect output;    // the area of the output it is on
        bool top = false;       // focused last of all views
        bool activated = false; // has the keyboard focus
    };

    std::optional<Facts> byTitle(const std::string& title) {
        for (Facts& f : all())
            if (f.title == title) return f;
        return std::nullopt;
    }
    std::optional<Facts> byId(const std::string& id) {
        for (Facts& f : all())
            if (f.id == id) return f;
        return std::nullopt;
    }
    std::vector<Facts> all() {
        const auto views = call("window-rules/list-views", Json::object());
        // A view's geometry is relative to its output; the frame is in the layout's coordinates.
        std::map<std::int64_t, winsys::Rect> outputs;
        for (const Json& o : call("window-rules/list-outputs", Json::object()))
            outputs[o.value("id", std::int64_t{-1})] = rect(o, "geometry");
        std::vector<Facts> out;
        std::int64_t latest = -1;
        std::string latestId;
        for (const Json& v : views) {
            if (v.value("role", "") != "toplevel" || !v.value("mapped", false)) continue;
            Facts f;
            f.id = std::to_string(v.value("id", std::int64_t{0}));
            f.title = v.value("title", "");
            f.minimized = v.value("minimized", false);
            f.activated = v.value("activated", false);
            f.frame = rect(v, "geometry");
            if (const auto o = outputs.find(v.value("output-id", std::int64_t{-1}));
                o != outputs.end())
                f.output = o->second;
            f.frame = {f.frame.Left + f.output.Left, f.frame.Top + f.output.Top,
                       f.frame.Right + f.output.Left, f.frame.Bottom + f.output.Top};
            f.client = rect(v, "base-geometry");
            const std::int64_t focus = v.value("last-focus-timestamp", std::int64_t{0});
            if (focus > latest) latest = focus, latestId = f.id;
            out.push_back(f);
        }
        for (Facts& f : out)
            f.top = f.id == latestId;
        return out;
    }

    // r in the layout's coordinates; Wayfire takes it relative to the view's output.
    void setFrame(const std::string& id, const winsys::Rect& r) {
        const auto now = byId(id);
        const winsys::Rect o = now ? now->output : winsys::Rect{};
        call("window-rules/configure-view", {{"id", std::stoll(id)},
                                             {"geometry",
                                              {{"x", r.Left - o.Left},
                                               {"y", r.Top - o.Top},
                                               {"width", winsys::widthOf(r)},
                                               {"height", winsys::heightOf(r)}}}});
    }
    void raise(const std::string& id) { call("window-rules/focus-view", {{"id", std::stoll(id)}}); }
    // Every output's place in the layout, as list-outputs has it.
    std::vector<winsys::Rect> outputs() {
        std::vector<winsys::Rect> out;
        for (const Json& o : call("window-rules/list-outputs", Json::object()))
            out.push_back(rect(o, "geometry"));
        return out;
    }

    // Waits until done() holds, bounded against a hang only: under load XWayland and Wayfire
    // took more than 10 s to list a window.
    template <typename Done> static bool waitFor(Done done, int seconds = 60) {
        return testsupport::waitFor(done, seconds);
    }

private:
    Json call(const std::string& method, const Json& data) {
        auto answer = ipc_.call(method, data, 10000);
        if (!answer) throw std::runtime_error("Wayfire did not answer " + method);
        if (answer->is_object() && answer->contains("error"))
            throw std::runtime_error(method + ": " + answer->value("error", ""));
        return *answer;
    }
    static winsys::Rect rect(const Json& v, const char* key) {
        const auto g = v.find(key);
        if (g == v.end() || !g->is_object()) return {};
        const int x = g->value("x", 0), y = g->value("y", 0);
        return {x, y, x + g->value("width", 0), y + g->value("height", 0)};
    }

    winsys::wayfire::Ipc ipc_;
};

} // namespace wayfiretest
