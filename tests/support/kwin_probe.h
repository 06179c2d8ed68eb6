// SPDX-License-Identifier: MIT
// kwin_probe.h: the tests' own view of KWin: fixed scripts over a bus connection of their own,
// to find, place, minimise, raise and read windows without the backend under test.
#pragma once

#include "tests/support/wait.h"
#include "winsys/kwin/kwin_scripting.h"
#include "winsys/winsys.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace kwintest {

using winsys::kwin::Json;

// Every query or action runs one script over the connection opened in the constructor. The script
// is built from fixed text plus an input object, and run is given 5000 for each call.
class Probe {
public:
    // Throws std::runtime_error carrying open's error text when no connection comes up, so every
    // constructed Probe has s_ set.
    Probe() {
        std::string error;
        s_ = winsys::kwin::Scripting::open(&error);
        if (!s_) throw std::runtime_error(error);
    }

    // frame holds edges (left, top, right, bottom), derived from the x, y, width and height the
    // script reports.
    struct Facts {
        std::string id, caption;
        bool minimized = false;
        winsys::Rect frame;
        bool top = false;    // highest in the stacking order
        bool active = false; // KWin's active window
    };

    // The window whose caption is exactly caption, or whose id is id.
    std::optional<Facts> byCaption(const std::string& caption) {
        // When several windows share the caption, the script keeps the last one in windowList's
        // order.
        return facts("w.caption === input.caption", {{"caption", caption}});
    }
    std::optional<Facts> byId(const std::string& id) {
        // The script turns internalId into a string, so it compares equal to the id a previous
        // byCaption or byId returned.
        return facts("String(w.internalId) === input.id", {{"id", id}});
    }

    void setFrame(const std::string& id, const winsys::Rect& r) {
        // act sends r as x, y, width and height, and this statement copies them into the frame.
        act("w.frameGeometry = {x: input.x, y: input.y, width: input.width, height: input.height};",
            id, r);
    }
    // The default Rect fills the input here; the statement never reads it.
    void minimise(const std::string& id) { act("w.minimized = true;", id, {}); }
    void raise(const std::string& id) { act("activate(w);", id, {}); }

    // Waits (bounded and patient, for a loaded machine) until done() holds.
    template <typename Done> static bool waitFor(Done done, int seconds = 60) {
        // Defaults to 60 seconds.
        return testsupport::waitFor(done, seconds);
    }

private:
    // test is pasted into the script as a JavaScript expression over w and input. highest is the
    // greatest stackingOrder over all windows, so top is true only for a window at that value.
    std::optional<Facts> facts(const std::string& test, const Json& input) {
        const std::string body =
            "var list = windowList(); var found = null;\n"
            "var highest = -1;\n"
            "for (var i = 0; i < list.length; ++i) {\n"
            "    var w = list[i];\n"
            "    if (w.stackingOrder > highest) highest = w.stackingOrder;\n"
            "    if (" +
            test +
            ") found = w;\n"
            "}\n"
            "if (found === null) { answer(null); } else {\n"
            "    var g = found.frameGeometry;\n"
            "    answer({id: String(found.internalId), caption: found.caption,\n"
            "            minimized: found.minimized, x: g.x, y: g.y,\n"
            "            width: g.width, height: g.height,\n"
            "            top: found.stackingOrder === highest,\n"
            "            active: found === activeWindow()});\n"
            "}\n";
        // Stays empty when run delivers no answer; run's own result is not checked.
        std::optional<Facts> out;
        s_->run(
            body, input,
            [&](const Json& v) {
                // A null answer (no window matched), or any other non-object, leaves out empty.
                if (!v.is_object()) return true;
                Facts f;
                f.id = v.value("id", "");
                f.caption = v.value("caption", "");
                f.minimized = v.value("minimized", false);
                const int x = v.value("x", 0), y = v.value("y", 0);
                // Missing keys read as 0. Example: x=10, y=20, width=300, height=200 gives a frame
                // of {10, 20, 310, 220}.
                f.frame = {x, y, x + v.value("width", 0), y + v.value("height", 0)};
                f.top = v.value("top", false);
                f.active = v.value("active", false);
                out = f;
                return true;
            },
            5000);
        return out;
    }

    void act(const std::string& statement, const std::string& id, const winsys::Rect& r) {
        // Turns the edges back into a size: Rect{10, 20, 310, 220} is sent as width 300 and height
        // 200.
        const Json input = {{"id", id},
                            {"x", r.Left},
                            {"y", r.Top},
                            {"width", r.Right - r.Left},
                            {"height", r.Bottom - r.Top}};
        // The statement runs for every window whose id matches. An unknown id changes nothing, yet
        // the script still answers true.
        const std::string body = "var list = windowList();\n"
                                 "for (var i = 0; i < list.length; ++i) {\n"
                                 "    var w = list[i];\n"
                                 "    if (String(w.internalId) === input.id) { " +
                                 statement +
                                 " }\n"
                                 "}\n"
                                 "answer(true);\n";
        // The answer is ignored, so act reports nothing about whether a window was found.
        s_->run(
            body, input, [](const Json&) { return true; }, 5000);
    }

    std::unique_ptr<winsys::kwin::Scripting> s_;
};

} // namespace kwintest
