// SPDX-License-Identifier: MIT
// cli.h: the command line for scripts: its arguments, its commands over the window operations,
// and what it prints.
#pragma once

#include "text/display.h"
#include "winsys/winsys.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit statuses: done; no such window, not applied, or no window system; a usage error.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Opens the session's window system; null, with error saying why, when none is reached.
using Connect = std::function<std::unique_ptr<winsys::Backend>(std::string& error)>;

// Runs one command line (the arguments after the program's name) and returns its exit status.
// Results go to out, messages to err. The window system is opened only once the arguments
// are known to be good, and the backend is installed for the operations.
// backends: the values of TOLVARINSKETTA_BACKEND, "|" between them, for the usage text (none
// where the platform has one window system).
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Connect& connect, std::string_view backends = {});

// One row of the list: a window the form's list shows, with what scripts need of it.
struct Row {
    winsys::Handle window = 0;
    std::string id;
    std::string title; // the bytes the list holds
    std::string className;
    winsys::Rect frame;
    std::optional<std::uint32_t> pid; // read with kProcess; nullopt where the system does not say
    bool active = false;              // read with kFocus
};
// What a listing reads besides the frame, title, class and id: each costs a request per row or
// per listing on some window systems, so the plain list reads neither.
enum Extra : unsigned { kProcess = 1, kFocus = 2 };
// The rows of the form's list, in its order, with the extras asked for; false when the window
// system listed nothing.
bool listRows(std::vector<Row>& out, unsigned extras = 0);

// "WIDTHxHEIGHT+X+Y"; X and Y keep their sign after the "+" ("+-8").
std::string frameText(const winsys::Rect& frame);
// Titles, and every other outside text the command line prints, on one line and reversibly.
using text::escapedTitle;
// The rows as one JSON array (read with both extras), valid UTF-8 throughout, each object's keys
// in the order documented; DEL, C1 controls and the line and paragraph separators escaped as
// JSON escapes C0 controls.
std::string rowsJson(const std::vector<Row>& rows);

std::string usage(std::string_view backends = {});

} // namespace cli
