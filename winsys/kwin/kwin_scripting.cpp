// SPDX-License-Identifier: MIT
// kwin_scripting.cpp: one script run = a private file, loadScript, run, our object called back,
// stop.
#include "kwin_scripting.h"

#include "script_files.h"

#include "text/utf8.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace winsys::kwin {

namespace {

constexpr char kObject[] = "/org/tolvarinsketta/KWin";
constexpr char kInterface[] = "org.tolvarinsketta.KWin";

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What every script starts with. KWin 6 renamed the scripting API's window list and active
// window (clientList() and activeClient in 5.27, windowList() and activeWindow in 6); the
// script asks which it has by what exists, and windowList(), activate() and activeWindow() stand
// for either.
// answer() sends one value back to our object. JSON.stringify
// writes a string holding a lone surrogate as it is (or, in newer engines, as an escape that
// strict JSON readers refuse), so each lone surrogate becomes U+FFFD before it leaves KWin.
// Written for KWin 5.27's engine (Qt 5.15) too: no lookbehind, no newer string methods.
constexpr char kPrelude[] = R"js(
var hasWindowList = typeof workspace.windowList === "function";
function windowList() {
    return hasWindowList ? workspace.windowList() : workspace.clientList();
}
function activate(w) {
    if (hasWindowList)
        workspace.activeWindow = w;
    else
        workspace.activeClient = w;
}
function activeWindow() {
    return hasWindowList ? workspace.activeWindow : workspace.activeClient;
}
function wellFormed(key, value) {
    if (typeof value !== "string" || !/[\uD800-\uDFFF]/.test(value)) return value;
    var out = "";
    for (var i = 0; i < value.length; ++i) {
        var c = value.charCodeAt(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < value.length) {
            var d = value.charCodeAt(i + 1);
            if (d >= 0xDC00 && d <= 0xDFFF) {
                out += value.charAt(i) + value.charAt(i + 1);
                ++i;
                continue;
            }
        }
        out += c >= 0xD800 && c <= 0xDFFF ? "\uFFFD" : value.charAt(i);
    }
    return out;
}
function answer(value) {
    callDBus(service, object, iface, "Answer",
             JSON.stringify({token: token, value: value}, wellFormed));
}
)js";

// Each string as valid UTF-8, one U+FFFD per byte that is not, keys included.
Json validStrings(const Json& value) {
    if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        return text::isUtf8(s) ? value : Json(text::toValidUtf8(s));
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(validStrings(item));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, item] : value.items())
            out[text::toValidUtf8(key)] = validStrings(item);
        return out;
    }
    return value;
}

} // namespace

std::string asciiJson(const Json& value) {
    return validStrings(value).dump(-1, ' ', true);
}

std::optional<Json> answerFor(std::string_view text, std::string_view token) {
    if (token.empty()) return std::nullopt;
    Json answer = Json::parse(text, nullptr, false);
    if (!answer.is_object()) return std::nullopt;
    const auto given = answer.find("token");
    const auto value = answer.find("value");
    if (given == answer.end() || value == answer.end() || !given->is_string() ||
        given->get_ref<const std::string&>() != token)
        return std::nullopt;
    return std::move(*value);
}

// What the bus calls back, with the Scripting object as user data.
struct BusCallbacks {
    static int answer(sd_bus_message* m, void* userdata, sd_bus_error*);
};

std::unique_ptr<Scripting> Scripting::open(std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<Scripting> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return fail("XDG_RUNTIME_DIR is not set, so there is no private place for KWin scripts");
    // Another user's directory, or one others may write, would let them swap a script.
    if (std::string why; !privateDirectory(runtime, &why))
        return fail(why + ", so it is no private place for KWin scripts");

    std::unique_ptr<Scripting> s(new Scripting);
    s->runtimeDir_ = runtime;
    s->bus_ = dbus::SessionBus::open(error);
    if (!s->bus_ || !s->bus_->follow(kKWinName, error)) return nullptr;
    if (s->gone()) return fail("KWin does not answer on the session bus (no org.kde.KWin)");
    const int r =
        sd_bus_add_object(s->bus_->raw(), &s->object_, kObject, &BusCallbacks::answer, s.get());
    if (r < 0) return fail(dbus::failed("cannot register the answer object", r));
    s->openTrips_ = s->bus_->roundTrips();
    return s;
}

Scripting::~Scripting() {
    sd_bus_slot_unref(object_);
}

// KWin calls Answer with one JSON text: {"token": T, "value": ...}.
int BusCallbacks::answer(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Scripting*>(userdata);
    if (!sd_bus_message_is_method_call(m, kInterface, "Answer"))
        return 0; // not ours: sd-bus answers
    const char* sender = sd_bus_message_get_sender(m);
    const std::string& kwin = self->bus_->owner(Scripting::kKWinName);
    if (!sender || kwin.empty() || kwin != sender) {
        ++self->refused_;
        return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED,
                                          "answers are accepted from KWin only");
    }
    const char* text = nullptr;
    if (sd_bus_message_read(m, "s", &text) < 0 || !text)
        return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "one string expected");
    if (self->each_ && !self->done_ && !self->current_.empty()) {
        if (const auto value = answerFor(text, self->current_))
            self->done_ = (*self->each_)(*value);
    }
    return sd_bus_reply_method_return(m, "");
}

void Scripting::unload(const std::string& name) {
    // Unloading drops the script's signal connections; nothing waits for it.
    bus_->send(kKWinName, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s",
               name.c_str());
}

bool Scripting::run(const std::string& body, const Json& input,
                    const std::function<bool(const Json&)>& each, int timeoutMs) {
    bus_->dispatch();
    if (gone()) return false;

    // Each run's answers carry a fresh random token: a late answer of an earlier run, or one
    // from another script, is refused.
    const std::string token = randomHex();
    if (token.empty()) return false;
    std::string file, name;
    const int fd = createScriptFile(runtimeDir_, file, name);
    if (fd < 0) return false;
    // Everything from outside enters as one JSON value; only our fixed text is code.
    const Json fixed = {
        {"service", service()}, {"object", kObject}, {"iface", kInterface}, {"token", token}};
    const std::string source = "(function () {\n\"use strict\";\nvar input = " + asciiJson(input) +
                               ";\nvar fixed = " + asciiJson(fixed) +
                               ";\nvar service = fixed.service, object = fixed.object, iface = "
                               "fixed.iface, token = fixed.token;\n" +
                               kPrelude + body + "\n})();\n";

    const bool written = writeAll(fd, source);
    ::close(fd);
    if (!written) {
        removeScriptFile(file);
        return false;
    }

    current_ = token;
    each_ = &each;
    done_ = false;
    // One bound for the whole run, calls included: a KWin that stops answering cannot
    // hold the utility longer than that.
    const std::uint64_t deadline = dbus::nowUs() + static_cast<std::uint64_t>(timeoutMs) * 1000;
    auto left = [&] {
        const std::uint64_t now = dbus::nowUs();
        return now < deadline ? deadline - now : 1;
    };
    int id = -1;
    if (const dbus::Reply reply =
            bus_->call(kKWinName, "/Scripting", "org.kde.kwin.Scripting", "loadScript", left(),
                       "ss", file.c_str(), name.c_str())) {
        std::int32_t loaded = -1;
        if (sd_bus_message_read(reply.get(), "i", &loaded) >= 0) id = loaded;
    }
    // Started through the scripting object rather than the script's own object path: KWin
    // numbers scripts by how many are loaded, so a number can name an older script that is
    // still being unloaded. Starting runs only the scripts that do not run yet: this one.
    if (id >= 0 &&
        bus_->call(kKWinName, "/Scripting", "org.kde.kwin.Scripting", "start", left(), ""))
        bus_->waitUntil(deadline, [&] { return done_ || gone(); });
    // Also after a load that timed out: KWin may have loaded it after all.
    if (!gone()) unload(name);
    removeScriptFile(file);
    const bool ok = done_;
    each_ = nullptr;
    current_.clear();
    return ok;
}

} // namespace winsys::kwin
