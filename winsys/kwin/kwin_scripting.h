// SPDX-License-Identifier: MIT
// kwin_scripting.h: runs generated scripts in KWin over the session bus and collects their answers.
#pragma once

#include "winsys/dbus/session_bus.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sd_bus_slot;

namespace winsys::kwin {

using Json = nlohmann::json;

// The JSON text of value in plain ASCII whatever its strings hold, so that it reads the same in
// any script engine and any file encoding: every character beyond ASCII is escaped, and each
// byte of a string that is not UTF-8 becomes U+FFFD.
std::string asciiJson(const Json& value);
// The value of one answer a script sent, {"token": T, "value": ...}, when T is token (a run's
// own, never empty); none for text that is no such JSON.
std::optional<Json> answerFor(std::string_view text, std::string_view token);

// One session-bus connection to KWin, with an object of our own that KWin's scripts call
// (callDBus) to answer. Answers are accepted only from the connection that owns
// org.kde.KWin, and only for the script that is running: each run's answers carry a token of
// its own, random, which no other script (KWin runs all of them on its one connection) knows. The
// owner of org.kde.KWin is followed: a KWin that replaces another is asked from then on.
class Scripting {
public:
    // Connects to the session bus and finds KWin there. On failure returns null and, when
    // error is given, a sentence saying why.
    static std::unique_ptr<Scripting> open(std::string* error);
    ~Scripting();
    Scripting(const Scripting&) = delete;
    Scripting& operator=(const Scripting&) = delete;

    // Runs one script made of fixed text: body sees `input` (a JSON value, data and never code)
    // and windowList(), activate(window) and activeWindow(), which speak KWin 5.27's scripting
    // API or KWin 6's, whichever this KWin has; it calls answer(value) for each result; strings
    // in an answer arrive as UTF-8, a lone surrogate as U+FFFD. Every answer goes to `each`,
    // which returns true once it has what it waited for. Returns false when KWin refused the
    // script or no such answer came within timeoutMs.
    bool run(const std::string& body, const Json& input,
             const std::function<bool(const Json&)>& each, int timeoutMs);

    // True while org.kde.KWin has no owner, as last heard, or once the bus connection is lost.
    bool gone() const { return bus_->lost() || bus_->owner(kKWinName).empty(); }
    // How many times a script run has blocked for the bus since open; a run counts each
    // method call it waits for and the wait for its answers.
    std::uint64_t roundTrips() const { return bus_->roundTrips() - openTrips_; }
    // Our connection's unique name on the bus, which KWin's scripts call.
    const std::string& service() const { return bus_->uniqueName(); }
    // Answers refused because they came from another connection than KWin's.
    std::uint64_t refused() const { return refused_; }

    static constexpr char kKWinName[] = "org.kde.KWin";

private:
    Scripting() = default;
    friend struct BusCallbacks;
    void unload(const std::string& name);

    std::unique_ptr<dbus::SessionBus> bus_;
    sd_bus_slot* object_ = nullptr;
    std::string runtimeDir_;
    std::uint64_t openTrips_ = 0; // what finding KWin cost
    std::uint64_t refused_ = 0;

    // The run in progress: its token, and where its answers go.
    std::string current_;
    const std::function<bool(const Json&)>* each_ = nullptr;
    bool done_ = false;
};

} // namespace winsys::kwin
