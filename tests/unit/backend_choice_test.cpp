// SPDX-License-Identifier: MIT
// backend_choice_test.cpp: which backend start-up takes, which notice it gives and which reasons
// it keeps, over made-up sessions whose backends open or fail as each case says.
#include "app/backend_choice.h"
#include "app/notice_texts.h"
#include "winsys/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// A session: its environment, and the backends that open in it (the others fail, saying so).
struct FakeSession {
    // Variables the session reports. Names not in the map read as null.
    std::map<std::string, std::string> env;
    // Names of the backends whose open succeeds. Opening any other name fails with "<name> is not
    // here".
    std::set<std::string> opens;
    std::vector<std::string> asked; // the backends the choice tried to open, in order

    // Both callbacks capture this, so the FakeSession must outlive the returned Session and every
    // call made through it. The env callback returns pointers into the map's strings.
    Session session() {
        Session s;
        s.env = [this](const char* name) -> const char* {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        };
        s.open = [this](const std::string& name,
                        std::string* error) -> std::unique_ptr<winsys::Backend> {
            asked.push_back(name);
            // Each backend that opens is a SimDesktop. The tests only check that one came back,
            // not its kind.
            if (opens.count(name)) return std::make_unique<winsys::sim::SimDesktop>();
            *error = name + " is not here";
            return nullptr;
        };
        return s;
    }
};

// Hyprland's variables, reused below through with() to model other sessions.
const std::map<std::string, std::string> kHyprland = {
    {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}, {"XDG_CURRENT_DESKTOP", "Hyprland"}};
const std::map<std::string, std::string> kGnome = {
    {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}};

const std::map<std::string, std::string> kWayfire = {
    {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}, {"XDG_CURRENT_DESKTOP", "wayfire"}};

// Keeps the order of the failures, so comparisons check the order in which backends were tried.
std::vector<std::string> namesOf(const std::vector<FailedBackend>& failed) {
    std::vector<std::string> names;
    for (const auto& f : failed)
        names.push_back(f.name);
    return names;
}

// failed lists the backends expected to fail, in the order tried. An empty chosen means no backend
// opened.
struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::set<std::string> opens;
    const char* chosen; // "" for none
    std::vector<std::string> failed;
    SessionNotice notice;
};

// with() copies env and then adds or overrides the keys in more. For example, Hyprland plus
// XDG_CURRENT_DESKTOP=KDE models Plasma.
TEST(BackendChoice, TakesTheFirstThatOpensKeepsEveryReasonAndPicksTheNotice) {
    auto with = [](std::map<std::string, std::string> env,
                   std::map<std::string, std::string> more) {
        for (auto& [k, v] : more)
            env[k] = v;
        return env;
    };
    // In Hyprland, kwin and then gnome fail before x11 opens, and the notice says only XWayland
    // windows are reachable. With TOLVARINSKETTA_BACKEND set, only that backend is tried: no
    // failures when it opens, and no fallback to gnome when kwin fails.
    const Case cases[] = {
        {"Hyprland: XWayland only",
         kHyprland,
         {"x11"},
         "x11",
         {"kwin", "gnome"},
         SessionNotice::xwaylandOnly},
        {"niri, no desktop variable",
         {{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":1"}},
         {"x11"},
         "x11",
         {"kwin", "gnome"},
         SessionNotice::xwaylandOnly},
        {"GNOME without the extension",
         kGnome,
         {"x11"},
         "x11",
         {"kwin", "gnome"},
         SessionNotice::gnomeExtensionMissing},
        {"GNOME with it", kGnome, {"gnome", "x11"}, "gnome", {"kwin"}, SessionNotice::none},
        {"Plasma",
         with(kHyprland, {{"XDG_CURRENT_DESKTOP", "KDE"}}),
         {"kwin", "x11"},
         "kwin",
         {},
         SessionNotice::none},
        {"sway",
         with(kHyprland, {{"SWAYSOCK", "/run/sway.sock"}}),
         {"sway", "x11"},
         "sway",
         {},
         SessionNotice::none},
        {"Wayfire",
         with(kWayfire, {{"WAYFIRE_SOCKET", "/run/wayfire.socket"}}),
         {"wayfire", "x11"},
         "wayfire",
         {},
         SessionNotice::none},
        {"Wayfire without ipc-rules: its socket answers, the backend does not open",
         with(kWayfire, {{"WAYFIRE_SOCKET", "/run/wayfire.socket"}}),
         {"x11"},
         "x11",
         {"wayfire", "kwin", "gnome"},
         SessionNotice::wayfireIpcMissing},
        {"Wayfire without ipc: no socket",
         kWayfire,
         {"x11"},
         "x11",
         {"kwin", "gnome"},
         SessionNotice::wayfireIpcMissing},
        {"X11 without i3", {{"DISPLAY", ":0"}}, {"x11"}, "x11", {"i3"}, SessionNotice::none},
        {"i3", {{"DISPLAY", ":0"}}, {"i3", "x11"}, "i3", {}, SessionNotice::none},
        {"the user's own choice in Hyprland",
         with(kHyprland, {{"TOLVARINSKETTA_BACKEND", "x11"}}),
         {"x11"},
         "x11",
         {},
         SessionNotice::none},
        {"Wayland without XWayland",
         {{"WAYLAND_DISPLAY", "w"}},
         {},
         "",
         {"kwin", "gnome", "x11"},
         SessionNotice::none},
        {"no display at all", {}, {"x11"}, "", {"x11"}, SessionNotice::none},
        {"the user's choice fails",
         with(kGnome, {{"TOLVARINSKETTA_BACKEND", "kwin"}}),
         {"gnome", "x11"},
         "",
         {"kwin"},
         SessionNotice::none},
    };
    for (const Case& c : cases) {
        // Tags every failure below with the case's description.
        SCOPED_TRACE(c.what);
        // A fresh FakeSession per case, so asked and opens do not carry over between cases.
        FakeSession fake{c.env, c.opens, {}};
        const BackendChoice choice = chooseBackend(fake.session());
        EXPECT_EQ(choice.name, c.chosen);
        // A backend comes back exactly when a name was expected.
        EXPECT_EQ(choice.backend != nullptr, *c.chosen != '\0');
        EXPECT_EQ(namesOf(choice.failed), c.failed);
        EXPECT_EQ(choice.notice, c.notice);
        // Every failure must carry a reason. When nothing opened, each reason must also appear in
        // the error text.
        for (const auto& f : choice.failed) {
            EXPECT_FALSE(f.reason.empty()) << f.name;
            if (!choice.backend) {
                EXPECT_NE(choice.error.find(f.reason), std::string::npos);
            }
        }
    }
}

// A Wayland session without DISPLAY: i3 and x11 are never opened, though both would open. They are
// still listed as failed, with reasons that say why.
TEST(BackendChoice, ABackendThatNeedsADisplayIsNotOpenedWithoutOne) {
    FakeSession fake{{{"WAYLAND_DISPLAY", "w"}, {"I3SOCK", "/run/i3"}}, {"i3", "x11"}, {}};
    const BackendChoice choice = chooseBackend(fake.session());
    EXPECT_EQ(fake.asked, (std::vector<std::string>{"kwin", "gnome"}));
    ASSERT_EQ(namesOf(choice.failed), (std::vector<std::string>{"kwin", "gnome", "i3", "x11"}));
    EXPECT_NE(choice.failed[2].reason.find("i3 manages X displays only"), std::string::npos);
    EXPECT_NE(choice.failed[3].reason.find("works with X11 windows only"), std::string::npos);
}

// An unknown name is refused before any backend is opened. The error lists the known backends in
// the order the choice tries them.
TEST(BackendChoice, AnUnknownNameIsRefusedWithTheKnownOnes) {
    FakeSession fake{{{"TOLVARINSKETTA_BACKEND", "mir"}, {"DISPLAY", ":0"}}, {"x11"}, {}};
    const BackendChoice choice = chooseBackend(fake.session());
    EXPECT_FALSE(choice.backend);
    EXPECT_TRUE(fake.asked.empty());
    EXPECT_EQ(choice.error,
              "TOLVARINSKETTA_BACKEND=mir names no backend (sway, wayfire, kwin, gnome, i3, x11).");
    const NoticeText text = startFailureText(choice);
    EXPECT_NE(text.box.find("「mir」はどのウィンドウシステムも指していません"), std::string::npos)
        << text.box;
}

// The box names every backend tried and its reason; stderr keeps the reasons as they were.
TEST(NoticeTexts, AFailedStartNamesEveryCandidateAndItsReason) {
    // Nothing opens. The console text is the error itself, and the box lists each candidate on its
    // own bulleted line with its reason.
    FakeSession fake{{{"WAYLAND_DISPLAY", "w"}}, {}, {}};
    const BackendChoice choice = chooseBackend(fake.session());
    const NoticeText text = startFailureText(choice);
    EXPECT_EQ(text.console, choice.error);
    EXPECT_NE(text.box.find("このデスクトップでウィンドウを扱う方法が見つかりませんでした"),
              std::string::npos);
    for (const char* line : {"・kwin：kwin is not here", "・gnome：gnome is not here"})
        EXPECT_NE(text.box.find(line), std::string::npos) << text.box;
    // The error puts each failure on its own indented "name: reason" line.
    EXPECT_NE(choice.error.find("\n  kwin: kwin is not here"), std::string::npos) << choice.error;

    // One reason alone is said as it is, as before.
    FakeSession one{{{"TOLVARINSKETTA_BACKEND", "kwin"}, {"WAYLAND_DISPLAY", "w"}}, {}, {}};
    // With a single candidate forced, its reason alone is the whole error, unchanged.
    const BackendChoice forced = chooseBackend(one.session());
    EXPECT_EQ(forced.error, "kwin is not here");
    EXPECT_NE(startFailureText(forced).box.find("「kwin」に接続できませんでした"),
              std::string::npos);
}

// The none notice has an empty box. The GNOME notice gives the command that enables the extension,
// and only the GNOME notice mentions gnome-extensions.
TEST(NoticeTexts, EachNoticeSaysWhatIsReachableAndWhy) {
    EXPECT_TRUE(sessionNoticeText(SessionNotice::none).box.empty());
    const NoticeText gnome = sessionNoticeText(SessionNotice::gnomeExtensionMissing);
    EXPECT_NE(gnome.box.find("gnome-extensions enable tolvarinsketta@tolvarinsketta.github.io"),
              std::string::npos);
    const NoticeText other = sessionNoticeText(SessionNotice::xwaylandOnly);
    EXPECT_NE(other.box.find("XWayland で動いている X11 のプログラムのウィンドウだけ"),
              std::string::npos);
    EXPECT_EQ(other.box.find("gnome-extensions"), std::string::npos);
    EXPECT_NE(other.console.find("only X11 programs' windows"), std::string::npos);
    // Wayfire's says which line of its ini to change, in both languages.
    const NoticeText wayfire = sessionNoticeText(SessionNotice::wayfireIpcMissing);
    // Wayfire's box and console text must both name the ini file, its [core] section and the
    // plugins line.
    for (const std::string& text : {wayfire.box, wayfire.console}) {
        EXPECT_NE(text.find("plugins = ... ipc ipc-rules"), std::string::npos) << text;
        EXPECT_NE(text.find("~/.config/wayfire.ini"), std::string::npos) << text;
        EXPECT_NE(text.find("[core]"), std::string::npos) << text;
    }
}

} // namespace
