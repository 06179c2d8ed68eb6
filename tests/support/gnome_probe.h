// SPDX-License-Identifier: MIT
// gnome_probe.h: the tests' own view of GNOME Shell: fixed code through the shell's Eval (which
// the test session turns on), to find, place, minimise, raise and read windows without the
// backend or the extension under test.
#pragma once

#include "tests/support/wait.h"
#include "winsys/winsys.h"

#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace gnometest {

class Probe {
public:
    Probe() {
        if (sd_bus_open_user(&bus_) < 0) throw std::runtime_error("no session bus");
    }
    ~Probe() { sd_bus_flush_close_unref(bus_); }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    struct Facts {
        std::string id, title;
        bool minimized = false;
        winsys::Rect frame;
        bool top = false;     // highest in the stacking order
        bool focused = false; // the shell's focus window
    };

    std::optional<Facts> byTitle(const std::string& title) { return act("", {{"title", title}}); }
    std::optional<Facts> byId(const std::string& id) { return act("", {{"id", id}}); }
    void setFrame(const std::string& id, const winsys::Rect& r) {
        act("w.move_frame(true, input.x, input.y);"
            "w.move_resize_frame(true, input.x, input.y, input.width, input.height);",
            {{"id", id},
             {"x", r.Left},
             {"y", r.Top},
             {"width", r.Right - r.Left},
             {"height", r.Bottom - r.Top}});
    }
    void raise(const std::string& id) {
        act("w.activate(global.display.get_current_time_roundtrip());", {{"id", id}});
    }
    void minimise(const std::string& id) { act("w.minimize();", {{"id", id}}); }
    // Makes the shell's method of that name throw for this window alone, as a shell that
    // lacks a call would; the next restore() gives it back. Test code only: name is fixed.
    void breakMethod(const std::string& id, const std::string& name) {
        eval("(function (input) {\n"
             "globalThis.tolvBroken = globalThis.tolvBroken || {};\n"
             "const proto = Meta.Window.prototype;\n"
             "const original = proto[input.name];\n"
             "globalThis.tolvBroken[input.name] = original;\n"
             "proto[input.name] = function (...args) {\n"
             "    if (String(this.get_id()) === input.id)\n"
             "        throw new TypeError(`${input.name} is not there in this shell`);\n"
             "    return original.apply(this, args);\n"
             "};\n"
             "return true;\n"
             "})(" +
             nlohmann::json({{"id", id}, {"name", name}}).dump() + ")");
    }
    void restore() {
        eval("(function () {\n"
             "for (const [name, original] of Object.entries(globalThis.tolvBroken ?? {}))\n"
             "    Meta.Window.prototype[name] = original;\n"
             "globalThis.tolvBroken = {};\n"
             "return true;\n"
             "})()");
    }
    // Every window's title, top first.
    std::vector<std::string> titles() {
        const auto v = eval("global.display.sort_windows_by_stacking(global.get_window_actors()"
                            ".map(a => a.get_meta_window()).filter(w => w && "
                            "!w.is_override_redirect())).reverse().map(w => w.get_title() ?? '')");
        std::vector<std::string> out;
        if (v && v->is_array())
            for (const auto& t : *v)
                out.push_back(t.get<std::string>());
        return out;
    }

    // GNOME's own switch for an extension, as `gnome-extensions enable|disable` and the lock
    // screen use it; false when the shell refused.
    bool setExtensionEnabled(const std::string& uuid, bool enabled) {
        sd_bus_error e = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(
            bus_, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions",
            enabled ? "EnableExtension" : "DisableExtension", &e, nullptr, "s", uuid.c_str());
        sd_bus_error_free(&e);
        return r >= 0;
    }
    // Whether the utility's extension has its object on the shell's connection: the shell
    // answers introspection of its objects itself, whoever asks.
    bool extensionExported() {
        sd_bus_message* reply = nullptr;
        const char* xml = nullptr;
        const bool there =
            sd_bus_call_method(bus_, "org.gnome.Shell", "/io/github/tolvarinsketta/Shell",
                               "org.freedesktop.DBus.Introspectable", "Introspect", nullptr, &reply,
                               "") >= 0 &&
            sd_bus_message_read(reply, "s", &xml) >= 0 && xml &&
            std::string(xml).find("\"io.github.tolvarinsketta.Shell1\"") != std::string::npos;
        sd_bus_message_unref(reply);
        return there;
    }
    // The unique name owning a bus name, as the bus daemon says; empty for none.
    std::string ownerOf(const std::string& name) {
        sd_bus_message* reply = nullptr;
        std::string owner;
        const char* text = nullptr;
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner", nullptr, &reply, "s",
                               name.c_str()) >= 0 &&
            sd_bus_message_read(reply, "s", &text) >= 0 && text)
            owner = text;
        sd_bus_message_unref(reply);
        return owner;
    }

    // Waits (bounded and patient, for a loaded machine) until done() holds.
    template <typename Done> static bool waitFor(Done done, int seconds = 60) {
        return testsupport::waitFor(done, seconds);
    }

private:
    // Runs statement on the window input names (by title or id) and answers its facts after.
    // input is data: it reaches the shell as one JSON literal.
    std::optional<Facts> act(const std::string& statement, const nlohmann::json& input) {
        const std::string code =
            "(function (input) {\n"
            "const all = global.display.sort_windows_by_stacking(global.get_window_actors()\n"
            "    .map(a => a.get_meta_window()).filter(w => w && !w.is_override_redirect()));\n"
            "const w = all.find(w => 'title' in input ? w.get_title() === input.title\n"
            "                                         : String(w.get_id()) === input.id);\n"
            "if (!w) return null;\n" +
            statement +
            "\nconst r = w.get_frame_rect();\n"
            "const now = global.display.sort_windows_by_stacking(all);\n"
            "return {id: String(w.get_id()), title: w.get_title() ?? '', minimized: w.minimized,\n"
            "        x: r.x, y: r.y, width: r.width, height: r.height,\n"
            "        top: now[now.length - 1] === w, focused: global.display.focus_window === w};\n"
            "})(" +
            input.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
        const auto v = eval(code);
        if (!v || !v->is_object()) return std::nullopt;
        Facts f;
        f.id = (*v)["id"].get<std::string>();
        f.title = (*v)["title"].get<std::string>();
        f.minimized = (*v)["minimized"].get<bool>();
        const int x = (*v)["x"].get<int>(), y = (*v)["y"].get<int>();
        f.frame = {x, y, x + (*v)["width"].get<int>(), y + (*v)["height"].get<int>()};
        f.top = (*v)["top"].get<bool>();
        f.focused = (*v)["focused"].get<bool>();
        return f;
    }

    std::optional<nlohmann::json> eval(const std::string& code) {
        sd_bus_error e = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_call_method(bus_, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                   "Eval", &e, &reply, "s", code.c_str());
        sd_bus_error_free(&e);
        if (r < 0) throw std::runtime_error("the shell's Eval does not answer (not --eval?)");
        int ok = 0;
        const char* text = nullptr;
        r = sd_bus_message_read(reply, "bs", &ok, &text);
        std::optional<nlohmann::json> out;
        if (r >= 0 && ok && text && *text) {
            auto v = nlohmann::json::parse(text, nullptr, false);
            if (!v.is_discarded()) out = std::move(v);
        } else if (r >= 0 && !ok) {
            sd_bus_message_unref(reply);
            throw std::runtime_error(std::string("the shell refused the probe: ") +
                                     (text ? text : ""));
        }
        sd_bus_message_unref(reply);
        return out;
    }

    sd_bus* bus_ = nullptr;
};

} // namespace gnometest
