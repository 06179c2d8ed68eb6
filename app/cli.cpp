// SPDX-License-Identifier: MIT
// cli.cpp: the command line's argument parsing, its commands and their output.
#include "cli.h"

#include "app/reason_texts.h"
#include "text/utf8.h"
#include "ui/list_rule.h"
#include "ui/sizetext.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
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
// How long wait waits, and how long resize and place read back, unless --timeout says.
constexpr int kWaitMs = 10'000;
constexpr int kSettleMs = 3'000;
// The longest --timeout: what a millisecond count in an int holds, rounded down.
constexpr int kTimeoutMaxSeconds = 2'000'000;

// Which window a command means: the topmost window with that whole title (the form's lookup),
// the one with that id, or the topmost listed one of that class or process, or the focused one.
struct Selection {
    enum class By { Title, Id, Class, Pid, Active } by = By::Title;
    const char* option = nullptr; // the option that chose it; null for a title
    std::string text;             // the title, the id or the class
    std::uint32_t pid = 0;
};

// What the arguments ask for, once they are known to be good.
struct Command {
    enum class Kind { Help, Version, List, Classes, Resize, Place, Raise, Wait } kind = Kind::Help;
    bool json = false;
    bool raise = false;
    Selection target;
    std::optional<std::int32_t> x, y, width, height;
    std::optional<int> timeoutMs;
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

// A coordinate, written as sizes are; negative ones are real places (a monitor left of or
// above the first). Empty leaves it as it is.
std::optional<std::int32_t> coordinateArgument(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return sizeFromText(text);
}

bool allDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::uint32_t pidArgument(const std::string& text) {
    // Decimal digits only, as ps and /proc write it: no sign, no hexadecimal, no blanks.
    if (allDigits(text) && text.size() <= 10) {
        const unsigned long long pid = std::stoull(text);
        if (pid > 0 && pid <= UINT32_MAX) return static_cast<std::uint32_t>(pid);
    }
    throw UsageError{"--pid needs a process id, a positive decimal number, not '" +
                     escapedTitle(text) + "'"};
}

// Seconds as decimal text with at most three decimals ("10", "0.5"), in milliseconds.
int timeoutArgument(const std::string& text) {
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    if (allDigits(whole) && whole.size() <= 7 && (point == std::string::npos || allDigits(part)) &&
        part.size() <= 3) {
        const int seconds = std::stoi(whole);
        if (seconds <= kTimeoutMaxSeconds)
            return seconds * 1000 + (part.empty() ? 0 : std::stoi((part + "00").substr(0, 3)));
    }
    throw UsageError{"--timeout needs seconds from 0 to " + std::to_string(kTimeoutMaxSeconds) +
                     " (such as 10 or 0.5), not '" + escapedTitle(text) + "'"};
}

// The words for the selection in a usage message.
std::string selectionWords(const Selection& s) {
    switch (s.by) {
    case Selection::By::Title:
        return " TITLE";
    case Selection::By::Id:
        return " --id ID";
    case Selection::By::Class:
        return " --class CLASS";
    case Selection::By::Pid:
        return " --pid PID";
    case Selection::By::Active:
        return " --active";
    }
    return {};
}

Command parse(const std::vector<std::string>& args) {
    Command c;
    std::vector<std::string> positional;
    bool optionsEnded = false;
    const auto value = [&](std::size_t& i, const char* what) -> const std::string& {
        if (i + 1 >= args.size()) throw UsageError{args[i] + " needs " + what};
        return args[++i];
    };
    const auto choose = [&](Selection::By by, const char* option) {
        if (c.target.option && c.target.by == by)
            throw UsageError{std::string(option) + " is given twice"};
        if (c.target.option)
            throw UsageError{std::string("choose the window once: ") + c.target.option + " and " +
                             option + " are both given"};
        c.target.by = by;
        c.target.option = option;
    };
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
            choose(Selection::By::Id, "--id");
            c.target.text = value(i, "an id");
        } else if (a == "--class") {
            choose(Selection::By::Class, "--class");
            c.target.text = value(i, "a class");
        } else if (a == "--pid") {
            choose(Selection::By::Pid, "--pid");
            c.target.pid = pidArgument(value(i, "a process id"));
        } else if (a == "--active") {
            choose(Selection::By::Active, "--active");
        } else if (a == "--timeout") {
            if (c.timeoutMs) throw UsageError{"--timeout is given twice"};
            c.timeoutMs = timeoutArgument(value(i, "seconds"));
        } else {
            throw UsageError{"unknown option " + escapedTitle(a)};
        }
    }
    if (positional.empty()) throw UsageError{"no command given"};
    const std::string command = positional.front();
    positional.erase(positional.begin());
    const bool selected = c.target.option != nullptr;
    if (command == "list" || command == "classes") {
        c.kind = command == "list" ? Command::Kind::List : Command::Kind::Classes;
        if (!positional.empty()) throw UsageError{command + " takes no arguments"};
        // A listing is every row; a script picks rows from list --json, or waits for one.
        if (c.raise || selected || c.timeoutMs || (c.json && c.kind == Command::Kind::Classes))
            throw UsageError{command == "list" ? "list takes only --json"
                                               : "classes takes nothing"};
        return c;
    }
    struct Shape {
        const char* name;
        Command::Kind kind;
        std::size_t numbers;
        const char* numberWords;
        bool json, raise, timeout;
    };
    static const Shape shapes[] = {
        {"resize", Command::Kind::Resize, 2, " WIDTH HEIGHT", false, true, true},
        {"place", Command::Kind::Place, 4, " X Y WIDTH HEIGHT", false, true, true},
        {"raise", Command::Kind::Raise, 0, "", false, false, false},
        {"wait", Command::Kind::Wait, 0, "", true, false, true},
    };
    for (const Shape& shape : shapes) {
        if (command != shape.name) continue;
        c.kind = shape.kind;
        if (c.json && !shape.json) throw UsageError{command + " takes no --json"};
        if (c.raise && !shape.raise) throw UsageError{command + " takes no --raise"};
        if (c.timeoutMs && !shape.timeout) throw UsageError{command + " takes no --timeout"};
        const std::size_t wanted = shape.numbers + (selected ? 0 : 1);
        if (positional.size() != wanted)
            throw UsageError{command + selectionWords(c.target) + shape.numberWords + " takes " +
                             std::to_string(wanted) + " argument" + (wanted == 1 ? "" : "s") +
                             " besides its options, not " + std::to_string(positional.size())};
        if (!selected) c.target.text = positional.front();
        // Every number is converted before any window is touched, as the form reads both
        // edits before it notes anything.
        const std::string* numbers = positional.data() + (wanted - shape.numbers);
        if (c.kind == Command::Kind::Place) {
            c.x = coordinateArgument(numbers[0]);
            c.y = coordinateArgument(numbers[1]);
            numbers += 2;
        }
        if (shape.numbers) {
            c.width = sizeArgument(numbers[0], "width");
            c.height = sizeArgument(numbers[1], "height");
        }
        return c;
    }
    throw UsageError{"unknown command " + escapedTitle(command)};
}

// A window named in a message, as the list would print it.
std::string named(const Selection& s) {
    switch (s.by) {
    case Selection::By::Title:
        return "titled \"" + escapedTitle(s.text) + "\"";
    case Selection::By::Id:
        return "with the id " + escapedTitle(s.text);
    case Selection::By::Class:
        return "of the class \"" + escapedTitle(s.text) + "\"";
    case Selection::By::Pid:
        return "of the process " + std::to_string(s.pid);
    case Selection::By::Active:
        return "with the focus";
    }
    return {};
}

// What a listing must read for the selection to choose among its rows.
unsigned extrasFor(const Selection& s) {
    if (s.by == Selection::By::Pid) return kProcess;
    return s.by == Selection::By::Active ? kFocus : 0u;
}

// Whether a row listed with this title shows the whole title: the list holds at most 254
// bytes of it, cut between characters (of up to 4 bytes).
bool showsTitle(const std::string& listed, const std::string& whole) {
    constexpr std::size_t kShortestCut = 254 - 3;
    return listed == whole || (listed.size() >= kShortestCut && whole.size() > listed.size() &&
                               whole.compare(0, listed.size(), listed) == 0);
}

// Whether the row is the one the selection names. looked: the window the form's lookup or the
// id found, for a title or an id. The lookup is a later answer than the rows', so a title must
// be the row's own too: a window may take its title after it is listed.
bool names(const Selection& s, winsys::Handle looked, const Row& r) {
    switch (s.by) {
    case Selection::By::Title:
        return looked == r.window && showsTitle(r.title, s.text);
    case Selection::By::Id:
        return looked == r.window;
    case Selection::By::Class:
        return r.className == s.text;
    case Selection::By::Pid:
        return r.pid == s.pid;
    case Selection::By::Active:
        return r.active;
    }
    return false;
}

// The row the selection names among rows, the topmost; null for none. A title and an id name
// the window the form's lookup and the id find, which counts once it is listed.
const Row* pick(const Selection& s, const std::vector<Row>& rows) {
    winsys::Handle looked = 0;
    if (s.by == Selection::By::Title) looked = winsys::FindWindowA(nullptr, s.text.c_str());
    if (s.by == Selection::By::Id) looked = winsys::WindowById(s.text);
    for (const Row& r : rows)
        if (r.window != 0 && names(s, looked, r)) return &r;
    return nullptr;
}

// The window a command acts on; 0 for none, with listed false when the listing it needed
// failed. A title and an id need no listing, as the form's own lookup needs none.
winsys::Handle chosen(const Selection& s, bool& listed) {
    listed = true;
    if (s.by == Selection::By::Title) return winsys::FindWindowA(nullptr, s.text.c_str());
    if (s.by == Selection::By::Id) return winsys::WindowById(s.text);
    std::vector<Row> rows;
    listed = listRows(rows, extrasFor(s));
    const Row* row = pick(s, rows);
    return row ? row->window : 0;
}

// The frame the form's resize would give: a size argument that is empty, 0 or the size the
// window has leaves that dimension as it is; the top-left corner stays unless place names one.
winsys::Rect wanted(const winsys::Rect& now, const Command& c) {
    const std::int32_t w = winsys::widthOf(now);
    const std::int32_t h = winsys::heightOf(now);
    const std::int32_t newW = c.width && *c.width != 0 ? *c.width : w;
    const std::int32_t newH = c.height && *c.height != 0 ? *c.height : h;
    const std::int32_t x = c.x.value_or(now.Left);
    const std::int32_t y = c.y.value_or(now.Top);
    return {x, y, winsys::farEdge(x, newW), winsys::farEdge(y, newH)};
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

using Clock = std::chrono::steady_clock;

// Milliseconds from now until deadline, at least 0.
int msUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

std::string secondsText(int ms) {
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000) {
        std::string part = std::to_string(1000 + ms % 1000).substr(1);
        part.erase(part.find_last_not_of('0') + 1);
        text += "." + part;
    }
    return text + " s";
}

void printRow(const Row& r, bool json, std::ostream& out) {
    if (json)
        out << rowsJson({r}) << '\n';
    else
        out << frameText(r.frame) << '\t' << escapedTitle(r.title) << '\n';
}

// Says that the window system listed nothing, with its reason.
void notListed(std::ostream& err) {
    err << "the window system did not list its windows";
    if (winsys::Backend* b = winsys::installed())
        if (const std::string why = reasonConsole(b->failure()); !why.empty())
            err << ": " << escapedTitle(why);
}

int waitFor(const Command& c, std::ostream& out, std::ostream& err) {
    const int timeoutMs = c.timeoutMs.value_or(kWaitMs);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const unsigned extras = c.json ? kProcess | kFocus : extrasFor(c.target);
    for (;;) {
        std::vector<Row> rows;
        const bool listed = listRows(rows, extras);
        if (const Row* row = listed ? pick(c.target, rows) : nullptr) {
            printRow(*row, c.json, out);
            return kDone;
        }
        const int left = msUntil(deadline);
        if (left == 0) {
            err << kProgram << ": no window " << named(c.target) << " was listed within "
                << secondsText(timeoutMs);
            if (!listed) {
                err << "; ";
                notListed(err);
            }
            err << '\n';
            return kFailed;
        }
        winsys::AwaitChange(left);
    }
}

// Reads the window's frame into after until it is the frame asked for or timeoutMs have gone:
// a backend waits a bounded time for a window to take its size, and a loaded machine's windows
// may take longer. False when the window has gone.
bool readBack(winsys::Handle window, const winsys::Rect& asked, int timeoutMs,
              winsys::Rect& after) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!winsys::GetWindowRect(window, &after)) return false;
        const int left = msUntil(deadline);
        if (after == asked || left == 0) return true;
        winsys::AwaitChange(left);
    }
}

int execute(const Command& c, std::ostream& out, std::ostream& err) {
    if (c.kind == Command::Kind::List || c.kind == Command::Kind::Classes) {
        std::vector<Row> rows;
        if (!listRows(rows, c.json ? kProcess | kFocus : 0)) {
            err << kProgram << ": ";
            notListed(err);
            err << '\n';
            return kFailed;
        }
        if (c.kind == Command::Kind::Classes) {
            // For the completion: each class once, as list --json has it.
            std::vector<std::string> seen;
            for (const Row& r : rows)
                if (!r.className.empty() &&
                    std::find(seen.begin(), seen.end(), r.className) == seen.end()) {
                    seen.push_back(r.className);
                    out << escapedTitle(r.className) << '\n';
                }
        } else if (c.json) {
            out << rowsJson(rows) << '\n';
        } else {
            for (const Row& r : rows)
                printRow(r, false, out);
        }
        return kDone;
    }
    if (c.kind == Command::Kind::Wait) return waitFor(c, out, err);

    bool listed = true;
    const winsys::Handle window = chosen(c.target, listed);
    if (window == 0) {
        err << kProgram << ": no window " << named(c.target)
            << (c.target.by == Selection::By::Active ? " is listed" : "");
        if (!listed) {
            err << "; ";
            notListed(err);
        }
        err << '\n';
        return kFailed;
    }
    if (c.kind == Command::Kind::Raise) {
        if (!winsys::BringWindowToTop(window)) {
            const char* why = refusedBecause(winsys::LastRefusal());
            err << kProgram << ": the window " << named(c.target)
                << (why ? why : " was not raised (it has gone, or the desktop refused)") << '\n';
            return kFailed;
        }
        return kDone;
    }

    winsys::Rect now;
    if (!winsys::GetWindowRect(window, &now)) {
        err << kProgram << ": the window " << named(c.target) << " has gone\n";
        return kFailed;
    }
    const winsys::Rect asked = wanted(now, c);
    if (!winsys::MoveWindow(window, asked.Left, asked.Top, winsys::widthOf(asked),
                            winsys::heightOf(asked), true)) {
        if (const char* why = refusedBecause(winsys::LastRefusal())) {
            err << kProgram << ": the window " << named(c.target) << why << '\n';
            return kFailed;
        }
    }
    const bool raised = !c.raise || winsys::BringWindowToTop(window);
    winsys::Rect after;
    if (!readBack(window, asked, c.timeoutMs.value_or(kSettleMs), after)) {
        err << kProgram << ": the window " << named(c.target) << " has gone\n";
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

std::string usage(std::string_view backends) {
    return "Usage:\n"
           "  tolvarinsketta-cli list [--json]\n"
           "  tolvarinsketta-cli resize [--raise] [--timeout SECONDS] WINDOW WIDTH HEIGHT\n"
           "  tolvarinsketta-cli place [--raise] [--timeout SECONDS] WINDOW X Y WIDTH HEIGHT\n"
           "  tolvarinsketta-cli raise WINDOW\n"
           "  tolvarinsketta-cli wait [--json] [--timeout SECONDS] WINDOW\n"
           "  tolvarinsketta-cli --help | --version\n"
           "WINDOW is one of:\n"
           "  TITLE          the topmost window with that whole title, as the program finds it\n"
           "  --id ID        the window with that id from list --json\n"
           "  --class CLASS  the topmost listed window of that class\n"
           "  --pid PID      the topmost listed window of that process\n"
           "  --active       the window with the focus, when it is listed\n"
           "\n"
           "list      the windows Tolvarinsketta's list shows, top first: WIDTHxHEIGHT+X+Y, a\n"
           "          tab and the title; with --json an array of {id, title, class, x, y,\n"
           "          width, height, pid, active}\n"
           "resize    gives the window this outer width and height, keeping its top-left\n"
           "          corner; sizes are decimal or hexadecimal ($, x or 0x), not negative, and 0\n"
           "          or an empty one keeps that dimension; prints the frame read back, waiting\n"
           "          up to 3 s (or --timeout) for the window to take it\n"
           "place     as resize, and puts the frame's top-left corner at X Y (negative too;\n"
           "          an empty one keeps that coordinate)\n"
           "raise     puts the window on top\n"
           "wait      waits until such a window is listed, up to 10 s (or --timeout), and\n"
           "          prints its row as list does\n"
           "\n"
           "Exit status: 0 done; 1 no such window, not applied, time out, or no window system;\n"
           "2 usage (a size that is no integer or is negative included).\n" +
           (backends.empty() ? std::string()
                             : "TOLVARINSKETTA_BACKEND=" + std::string(backends) +
                                   " chooses the window system.\n");
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Connect& connect, std::string_view backends) {
    Command c;
    try {
        c = parse(args);
    } catch (const UsageError& e) {
        err << kProgram << ": " << e.message << "\n\n" << usage(backends);
        return kUsage;
    } catch (const ConversionError& e) {
        err << kProgram << ": " << escapedTitle(e.message()) << '\n';
        return kUsage;
    }
    if (c.kind == Command::Kind::Help) {
        out << usage(backends);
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
    unsigned extras;
    std::optional<winsys::Handle> active; // read at the first listed row, from the snapshot
};

// Everything a row holds is read while the enumeration runs, when the backends answer from
// the snapshot of one refresh.
int visit(winsys::Handle window, std::intptr_t param) {
    const std::optional<std::string> title = listedTitle(window);
    if (!title) return 1;
    auto& listing = *reinterpret_cast<Listing*>(param);
    Row row;
    row.window = window;
    row.title = *title;
    char className[kClassBuffer] = {};
    winsys::GetClassNameA(window, className, kClassBuffer);
    row.className = className;
    // A window that goes away in the middle of the list is no row.
    if (!winsys::GetWindowRect(window, &row.frame)) return 1;
    row.id = winsys::WindowId(window);
    if (listing.extras & kProcess) {
        std::uint32_t pid = 0;
        if (winsys::WindowProcessId(window, &pid)) row.pid = pid;
    }
    if (listing.extras & kFocus) {
        if (!listing.active) listing.active = winsys::ActiveWindow();
        row.active = *listing.active == window;
    }
    listing.rows->push_back(std::move(row));
    return 1;
}
} // namespace

bool listRows(std::vector<Row>& out, unsigned extras) {
    out.clear();
    Listing listing{&out, extras, std::nullopt};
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
                         {"height", winsys::heightOf(r.frame)},
                         {"pid", r.pid ? nlohmann::ordered_json(*r.pid) : nullptr},
                         {"active", r.active}});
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
