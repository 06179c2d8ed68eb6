// kwin_probe.h: the tests' own view of KWin: fixed scripts over a bus connection of their own,
// to find, place, minimise, raise and read windows without the backend under test.
#pragma once

#include "winsys/kwin/kwin_scripting.h"
#include "winsys/winsys.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace kwintest {

using winsys::kwin::json::quote;
using winsys::kwin::json::Value;

// Probe opens a Scripting connection of its own and runs fixed scripts that take their values from
// a JSON input object, never from text spliced into the script.
class Probe {
public:
    // A failed open throws with the error text, so a test that builds a Probe fails at once.
    Probe() {
        std::string error;
        s_ = winsys::kwin::Scripting::open(&error);
        if (!s_) throw std::runtime_error(error);
    }

    // frame holds edges, so Right and Bottom are x + width and y + height.
    struct Facts {
        std::string id, caption;
        bool minimized = false;
        winsys::Rect frame;
        bool top = false; // highest in the stacking order
    };

    // The window whose caption is exactly caption, or whose id is id.
    std::optional<Facts> byCaption(const std::string& caption) {
        // The caption goes through quote() into the input, so any characters are compared as data;
        // if several windows match, the script keeps the last one in the client list.
        return facts("w.caption === input.caption", "{\"caption\": " + quote(caption) + "}");
    }
    std::optional<Facts> byId(const std::string& id) {
        return facts("String(w.internalId) === input.id", "{\"id\": " + quote(id) + "}");
    }

    // act() turns the edges back into a size: {10, 20, 110, 70} becomes x 10, y 20, width 100,
    // height 50.
    void setFrame(const std::string& id, const winsys::Rect& r) {
        act("w.frameGeometry = {x: input.x, y: input.y, width: input.width, height: input.height};",
            id, r);
    }
    // minimise and raise pass an empty rectangle, whose numbers their statements never read.
    void minimise(const std::string& id) { act("w.minimized = true;", id, {}); }
    void raise(const std::string& id) { act("workspace.activeClient = w;", id, {}); }

    // Waits (bounded and patient, for a loaded machine) until done() holds.
    template <typename Done> static bool waitFor(Done done, int seconds = 10) {
        // done() is checked before each 10 ms sleep, so a condition that already holds returns at
        // once; once the deadline has passed, false is returned without another check.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    // The script scans every client, tracks the highest stackingOrder, and answers null when
    // nothing matches or an object of the found window's facts, with top true when its order
    // equals that highest.
    std::optional<Facts> facts(const std::string& test, const std::string& input) {
        const std::string body =
            "var list = workspace.clientList(); var found = null;\n"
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
            "            top: found.stackingOrder === highest});\n"
            "}\n";
        std::optional<Facts> out;
        s_->run(
            body, input,
            [&](const Value& v) {
                // A null answer leaves out empty; run()'s own result is not checked, so the caller
                // sees only whether this callback filled out.
                if (v.kind != Value::Kind::Object) return true;
                Facts f;
                f.id = v.string("id");
                f.caption = v.string("caption");
                f.minimized = v.flag("minimized");
                // The casts truncate toward zero, so fractional geometry loses its fraction.
                const int x = static_cast<int>(v.num("x")), y = static_cast<int>(v.num("y"));
                f.frame = {x, y, x + static_cast<int>(v.num("width")),
                           y + static_cast<int>(v.num("height"))};
                f.top = v.flag("top");
                out = f;
                return true;
            },
            5000);
        return out;
    }

    // The statement runs on every window whose id matches, and the script answers true whether or
    // not any did.
    void act(const std::string& statement, const std::string& id, const winsys::Rect& r) {
        const std::string input = "{\"id\": " + quote(id) + ", \"x\": " + std::to_string(r.Left) +
                                  ", \"y\": " + std::to_string(r.Top) +
                                  ", \"width\": " + std::to_string(r.Right - r.Left) +
                                  ", \"height\": " + std::to_string(r.Bottom - r.Top) + "}";
        const std::string body = "var list = workspace.clientList();\n"
                                 "for (var i = 0; i < list.length; ++i) {\n"
                                 "    var w = list[i];\n"
                                 "    if (String(w.internalId) === input.id) { " +
                                 statement +
                                 " }\n"
                                 "}\n"
                                 "answer(true);\n";
        // The answer is ignored, so act() confirms nothing; callers see the effect through byId()
        // and waitFor().
        s_->run(
            body, input, [](const Value&) { return true; }, 5000);
    }

    std::unique_ptr<winsys::kwin::Scripting> s_;
};

} // namespace kwintest
