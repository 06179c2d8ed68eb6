// SPDX-License-Identifier: MIT
// cli.cpp: the command line's argument parsing, its three commands and their output.
#include "cli.h"

#include "text/utf8.h"
#include "ui/list_rule.h"
#include "ui/sizetext.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>

#ifndef TOLVARINSKETTA_VERSION
#define TOLVARINSKETTA_VERSION "unknown"
#endif

namespace cli {

namespace {

constexpr int kClassBuffer = 256;
constexpr const char* kProgram = "tolvarinsketta-cli";

// What the arguments ask for, once they are known to be good.
struct Command {
    enum class Kind { Help, Version, List, Resize, Raise } kind = Kind::Help;
    bool json = false;
    bool raise = false;
    bool byId = false;
    std::string target; // the whole title, or the id
    std::optional<std::int32_t> width, height;
};

struct UsageError {
    std::string message;
};

// A size argument as the form's edits take it: empty leaves the dimension alone. A negative
// one, which the form hands on for the window system to make the smallest size of, is refused
// here: a script that computed it has gone wrong, and no window should change because of it.
std::optional<std::int32_t> sizeArgument(const std::string& text, const char* dimension) {
    if (text.empty()) return std::nullopt;
    const std::int32_t size = sizeFromText(text); // ConversionError for text that is no integer
    if (size < 0)
        throw UsageError{std::string("the ") + dimension + " '" + escapedTitle(text) +
                         "' is negative (" + sizeToText(size) +
                         "); a size is 0 or more, and 0 or an empty one keeps that dimension"};
    return size;
}

Command parse(const std::vector<std::string>& args) {
    Command c;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    bool idOption = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help") {
            c.kind = Command::Kind::Help;
            return c;
        } else if (a == "--version") {
            c.kind = Command::Kind::Version;
            return c;
        } else if (a == "--json") {
            c.json = true;
        } else if (a == "--raise") {
            c.raise = true;
        } else if (a == "--id") {
            if (idOption) throw UsageError{"--id is given twice"};
            if (i + 1 >= args.size()) throw UsageError{"--id needs an id"};
            idOption = true;
            c.target = args[++i];
        } else {
            throw UsageError{"unknown option " + escapedTitle(a)};
        }
    }
    if (positional.empty()) throw UsageError{"no command given"};
    const std::string command = positional.front();
    positional.erase(positional.begin());
    c.byId = idOption;
    if (command == "list") {
        c.kind = Command::Kind::List;
        if (!positional.empty()) throw UsageError{"list takes no arguments"};
        if (c.raise || idOption) throw UsageError{"list takes only --json"};
        return c;
    }
    if (command == "resize" || command == "raise") {
        c.kind = command == "resize" ? Command::Kind::Resize : Command::Kind::Raise;
        if (c.json) throw UsageError{command + " takes no --json"};
        if (c.kind == Command::Kind::Raise && c.raise) throw UsageError{"raise takes no --raise"};
        const std::size_t sizes = c.kind == Command::Kind::Resize ? 2 : 0;
        const std::size_t wanted = sizes + (idOption ? 0 : 1);
        if (positional.size() != wanted)
            throw UsageError{command + (idOption ? " --id ID" : " TITLE") +
                             (sizes ? " WIDTH HEIGHT" : "") + " takes " + std::to_string(wanted) +
                             " argument" + (wanted == 1 ? "" : "s") + " besides its options, not " +
                             std::to_string(positional.size())};
        if (!idOption) c.target = positional.front();
        if (sizes) {
            // Both are converted before any window is touched, as the form reads both edits
            // before it notes anything.
            c.width = sizeArgument(positional[wanted - 2], "width");
            c.height = sizeArgument(positional[wanted - 1], "height");
        }
        return c;
    }
    throw UsageError{"unknown command " + escapedTitle(command)};
}

// A window named in a message, as the list would print it.
std::string named(const Command& c) {
    return c.byId ? "with the id " + escapedTitle(c.target)
                  : "titled \"" + escapedTitle(c.target) + "\"";
}

// The frame the form's resize would give: a size argument that is empty, 0 or the size the
// window has leaves that dimension as it is; the top-left corner stays.
winsys::Rect wanted(const winsys::Rect& now, const Command& c) {
    const std::int32_t w = winsys::widthOf(now);
    const std::int32_t h = winsys::heightOf(now);
    const std::int32_t newW = c.width && *c.width != 0 ? *c.width : w;
    const std::int32_t newH = c.height && *c.height != 0 ? *c.height : h;
    return {now.Left, now.Top, winsys::farEdge(now.Left, newW), winsys::farEdge(now.Top, newH)};
}

// The end of the sentence naming a window the backend left alone for this reason; null for
// none.
const char* refusedBecause(winsys::Refusal why) {
    switch (why) {
    case winsys::Refusal::DesktopWindow:
        return " belongs to the desktop itself (a panel, a dock or the desktop), which is never "
               "moved, resized or raised";
    case winsys::Refusal::None:
        break;
    }
    return nullptr;
}

int execute(const Command& c, std::ostream& out, std::ostream& err) {
    if (c.kind == Command::Kind::List) {
        std::vector<Row> rows;
        if (!listRows(rows)) {
            err << kProgram << ": the window system did not list its windows\n";
            return kFailed;
        }
        if (c.json) {
            out << rowsJson(rows) << '\n';
        } else {
            for (const Row& r : rows)
                out << frameText(r.frame) << '\t' << escapedTitle(r.title) << '\n';
        }
        return kDone;
    }

    const winsys::Handle window =
        c.byId ? winsys::WindowById(c.target) : winsys::FindWindowA(nullptr, c.target.c_str());
    if (window == 0) {
        err << kProgram << ": no window " << named(c) << '\n';
        return kFailed;
    }
    if (c.kind == Command::Kind::Raise) {
        if (!winsys::BringWindowToTop(window)) {
            const char* why = refusedBecause(winsys::LastRefusal());
            err << kProgram << ": the window " << named(c)
                << (why ? why : " was not raised (it has gone, or the desktop refused)") << '\n';
            return kFailed;
        }
        return kDone;
    }

    winsys::Rect now;
    if (!winsys::GetWindowRect(window, &now)) {
        err << kProgram << ": the window " << named(c) << " has gone\n";
        return kFailed;
    }
    const winsys::Rect asked = wanted(now, c);
    if (!winsys::MoveWindow(window, asked.Left, asked.Top, winsys::widthOf(asked),
                            winsys::heightOf(asked), true)) {
        if (const char* why = refusedBecause(winsys::LastRefusal())) {
            err << kProgram << ": the window " << named(c) << why << '\n';
            return kFailed;
        }
    }
    const bool raised = !c.raise || winsys::BringWindowToTop(window);
    winsys::Rect after;
    if (!winsys::GetWindowRect(window, &after)) {
        err << kProgram << ": the window " << named(c) << " has gone\n";
        return kFailed;
    }
    out << frameText(after) << '\n';
    if (after != asked) {
        err << kProgram << ": the desktop gave the window " << frameText(after) << ", not "
            << frameText(asked) << " as asked\n";
        return kFailed;
    }
    if (!raised) {
        err << kProgram << ": the window took its size but was not raised\n";
        return kFailed;
    }
    return kDone;
}

} // namespace

std::string usage() {
    return "Usage:\n"
           "  tolvarinsketta-cli list [--json]\n"
           "  tolvarinsketta-cli resize [--raise] (TITLE | --id ID) WIDTH HEIGHT\n"
           "  tolvarinsketta-cli raise (TITLE | --id ID)\n"
           "  tolvarinsketta-cli --help | --version\n"
           "\n"
           "list      the windows Tolvarinsketta's list shows, top first: WIDTHxHEIGHT+X+Y, a\n"
           "          tab and the title; with --json an array of {id, title, class, x, y,\n"
           "          width, height}\n"
           "resize    gives the window with that whole title (the topmost of several), or that\n"
           "          id from list --json, this outer width and height, keeping its top-left\n"
           "          corner; sizes are decimal or hexadecimal ($, x or 0x), not negative, and 0\n"
           "          or an empty one keeps that dimension; prints the frame read back\n"
           "raise     puts the window on top\n"
           "\n"
           "Exit status: 0 done; 1 no such window, not applied, or no window system; 2 usage\n"
           "(a size that is no integer or is negative included).\n"
           "TOLVARINSKETTA_BACKEND=x11|kwin|gnome|sway|wayfire|i3 chooses the window system.\n";
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Connect& connect) {
    Command c;
    try {
        c = parse(args);
    } catch (const UsageError& e) {
        err << kProgram << ": " << e.message << "\n\n" << usage();
        return kUsage;
    } catch (const ConversionError& e) {
        err << kProgram << ": " << escapedTitle(e.message()) << '\n';
        return kUsage;
    }
    if (c.kind == Command::Kind::Help) {
        out << usage();
        return kDone;
    }
    if (c.kind == Command::Kind::Version) {
        out << kProgram << ' ' << TOLVARINSKETTA_VERSION << '\n';
        return kDone;
    }
    std::string why;
    std::unique_ptr<winsys::Backend> backend = connect ? connect(why) : nullptr;
    if (!backend) {
        err << kProgram << ": " << (why.empty() ? "no window system reached" : why) << '\n';
        return kFailed;
    }
    winsys::install(std::move(backend));
    return execute(c, out, err);
}

namespace {
struct Listing {
    std::vector<Row>* rows;
};

// Everything a row holds is read while the enumeration runs, when the backends answer from
// the snapshot of one refresh.
int visit(winsys::Handle window, std::intptr_t param) {
    const std::optional<std::string> title = listedTitle(window);
    if (!title) return 1;
    Row row;
    row.title = *title;
    char className[kClassBuffer] = {};
    winsys::GetClassNameA(window, className, kClassBuffer);
    row.className = className;
    // A window that goes away in the middle of the list is no row.
    if (!winsys::GetWindowRect(window, &row.frame)) return 1;
    row.id = winsys::WindowId(window);
    reinterpret_cast<Listing*>(param)->rows->push_back(std::move(row));
    return 1;
}
} // namespace

bool listRows(std::vector<Row>& out) {
    out.clear();
    Listing listing{&out};
    return winsys::EnumWindows(visit, reinterpret_cast<std::intptr_t>(&listing));
}

std::string frameText(const winsys::Rect& frame) {
    return std::to_string(winsys::widthOf(frame)) + "x" + std::to_string(winsys::heightOf(frame)) +
           "+" + std::to_string(frame.Left) + "+" + std::to_string(frame.Top);
}

std::string rowsJson(const std::vector<Row>& rows) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const Row& r : rows)
        array.push_back({{"id", text::toValidUtf8(r.id)},
                         {"title", text::toValidUtf8(r.title)},
                         {"class", text::toValidUtf8(r.className)},
                         {"x", r.frame.Left},
                         {"y", r.frame.Top},
                         {"width", winsys::widthOf(r.frame)},
                         {"height", winsys::heightOf(r.frame)}});
    // JSON escapes the C0 controls alone; DEL, the C1 controls and the line and paragraph
    // separators reach a terminal raw unless they are written \uHHHH as well. The text is valid
    // UTF-8, so each of these byte sequences is that character, inside a string.
    const std::string json = array.dump();
    std::string out;
    out.reserve(json.size());
    for (std::size_t at = 0; at < json.size(); ++at) {
        const auto byte = static_cast<unsigned char>(json[at]);
        const auto next = at + 1 < json.size() ? static_cast<unsigned char>(json[at + 1]) : 0u;
        unsigned point = 0;
        if (byte == 0x7F) {
            point = byte;
        } else if (byte == 0xC2 && next >= 0x80 && next < 0xA0) {
            point = next;
            at += 1;
        } else if (byte == 0xE2 && next == 0x80 && at + 2 < json.size() &&
                   (json[at + 2] == '\xA8' || json[at + 2] == '\xA9')) {
            point = json[at + 2] == '\xA8' ? 0x2028 : 0x2029;
            at += 2;
        } else {
            out += json[at];
            continue;
        }
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", point);
        out += escape;
    }
    return out;
}

} // namespace cli
