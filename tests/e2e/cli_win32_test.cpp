// SPDX-License-Identifier: MIT
// cli_win32_test.cpp: the real tolvarinsketta-cli.exe under wine, with another program's
// windows: its list, exact resizes and places by title, id, class, process and focus, the
// raise, the wait for a window made after it started, its failures' statuses, and the
// console's code pages it leaves as they were, checked through the windows' own rectangles and
// Z order and the console the test shares with it.
#include "tests/support/testwindows_client.h"
#include "text/wtf8.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using winsys::Rect;

std::wstring wide(const std::string& utf8) {
    const auto units = text::utf16FromWtf8(utf8);
    return units ? std::wstring(units->begin(), units->end()) : std::wstring();
}

// One argument as the C run time splits a command line: quoted, backslashes before a quote
// doubled.
std::wstring commandArgument(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}

struct Result {
    DWORD status = 99;
    std::string out, err;
};

std::string readAll(HANDLE pipe) {
    std::string all;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
        all.append(buffer, n);
    return all;
}

// The command line running, its standard output and error in pipes of the given size.
struct Started {
    PROCESS_INFORMATION process{};
    HANDLE outRead = nullptr, errRead = nullptr;
};

Started startCli(const std::vector<std::string>& args, DWORD pipeSize = 0) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"tolvarinsketta-cli.exe";
    std::wstring command = commandArgument(path);
    for (const std::string& a : args)
        command += L" " + commandArgument(wide(a));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Started s;
    HANDLE outWrite, errWrite;
    if (!CreatePipe(&s.outRead, &outWrite, &inherit, pipeSize) ||
        !CreatePipe(&s.errRead, &errWrite, &inherit, pipeSize))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(s.outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(s.errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &si, &s.process))
        throw std::runtime_error("cannot start tolvarinsketta-cli.exe");
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    return s;
}

// Reads both pipes to their end, then waits for the exit.
Result finish(Started& s) {
    Result r;
    std::thread errors([&] { r.err = readAll(s.errRead); });
    r.out = readAll(s.outRead);
    errors.join();
    WaitForSingleObject(s.process.hProcess, 60000);
    GetExitCodeProcess(s.process.hProcess, &r.status);
    CloseHandle(s.outRead);
    CloseHandle(s.errRead);
    CloseHandle(s.process.hProcess);
    CloseHandle(s.process.hThread);
    return r;
}

Result runCli(const std::vector<std::string>& args) {
    Started s = startCli(args);
    return finish(s);
}

HWND hwnd(winsys::Handle h) {
    return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(h)));
}

// Whether a stands above b in Z order.
bool above(winsys::Handle a, winsys::Handle b) {
    for (HWND w = GetWindow(hwnd(b), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == hwnd(a)) return true;
    return false;
}

const std::string kMemo = "メモ帳 - CLI";

// A window's id as list --json gives it.
std::string idOf(winsys::Handle w) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08x", w);
    return id;
}

TEST(CliWin32, ListsAnotherProgramsWindowsWithTheirFramesAndHandles) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    const auto shell =
        windows.create("$(rm -rf ~) \"%PATH%\" & del *", "Hostile", {520, 120, 920, 320});
    const Result r = runCli({"list", "--json"});
    ASSERT_EQ(r.status, 0u) << r.err;
    const nlohmann::json rows = nlohmann::json::parse(r.out);
    std::vector<std::string> titles;
    for (const auto& row : rows)
        titles.push_back(row.at("title"));
    const auto memoRow = std::find(titles.begin(), titles.end(), kMemo);
    const auto shellRow = std::find(titles.begin(), titles.end(), "$(rm -rf ~) \"%PATH%\" & del *");
    ASSERT_NE(memoRow, titles.end()) << r.out;
    ASSERT_NE(shellRow, titles.end()) << r.out;
    EXPECT_LT(shellRow, memoRow) << "top first";
    const auto& row = rows[static_cast<std::size_t>(memoRow - titles.begin())];
    EXPECT_EQ(row.at("class"), "Notepad");
    const Rect frame = windows.rect(memo);
    EXPECT_EQ(row.at("x"), frame.Left);
    EXPECT_EQ(row.at("width"), winsys::widthOf(frame));
    EXPECT_EQ(row.at("id"), idOf(memo));
    (void)shell;
}

TEST(CliWin32, ResizesByTitleAndByIdAndRaises) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    const auto other = windows.create("CLI other", "Other", {520, 120, 920, 320});
    Result r = runCli({"resize", kMemo, "640", "480"});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.out, "640x480+500+100\n");
    EXPECT_EQ(windows.rect(memo), (Rect{500, 100, 1140, 580}));
    EXPECT_TRUE(above(other, memo));

    r = runCli({"resize", "--raise", "--id", idOf(memo), "$140", ""});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(windows.rect(memo), (Rect{500, 100, 820, 580}));
    EXPECT_TRUE(above(memo, other));

    r = runCli({"raise", "CLI other"});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_TRUE(above(other, memo));
}

TEST(CliWin32, FailuresGiveTheirStatuses) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    EXPECT_EQ(runCli({"resize", "no such window", "640", "480"}).status, 1u);
    EXPECT_EQ(runCli({"resize", kMemo, "640.0", "480"}).status, 2u);
    EXPECT_EQ(runCli({"frob"}).status, 2u);
    const std::string id = idOf(memo);
    windows.act("destroy", memo);
    const Result gone = runCli({"resize", "--id", id, "640", "480"});
    EXPECT_EQ(gone.status, 1u);
    EXPECT_NE(gone.err.find("no window"), std::string::npos) << gone.err;
    const Result help = runCli({"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
}

TEST(CliWin32, PlacesTheWholeFrameNegativeCoordinatesIncluded) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    Result r = runCli({"place", kMemo, "120", "90", "640", "480"});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.out, "640x480+120+90\n");
    EXPECT_EQ(windows.rect(memo), (Rect{120, 90, 760, 570}));
    // Windows keeps a frame where it is put, off the screen's left and top edges too.
    r = runCli({"place", "--id", idOf(memo), "-200", "-30", "", "$190"});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(r.out, "640x400+-200+-30\n");
    EXPECT_EQ(windows.rect(memo), (Rect{-200, -30, 440, 370}));
}

TEST(CliWin32, ChoosesByClassAndProcess) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    const auto other = windows.create("CLI other", "Other", {520, 120, 920, 320});
    Result r = runCli({"resize", "--class", "Notepad", "420", "310"});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(windows.rect(memo), (Rect{500, 100, 920, 410}));
    EXPECT_EQ(runCli({"raise", "--class", "notepad"}).status, 1u) << "the class compares exactly";

    // Both windows are the helper's; the topmost listed one of its process is the later one.
    DWORD pid = 0;
    ASSERT_NE(GetWindowThreadProcessId(hwnd(other), &pid), 0u);
    r = runCli({"wait", "--json", "--timeout", "0", "--pid", std::to_string(pid)});
    EXPECT_EQ(r.status, 0u) << r.err;
    const nlohmann::json row = nlohmann::json::parse(r.out);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].at("id"), idOf(other));
    EXPECT_EQ(row[0].at("pid"), pid);
    EXPECT_EQ(runCli({"raise", "--pid", std::to_string(GetCurrentProcessId())}).status, 1u)
        << "the test itself draws no window";
}

TEST(CliWin32, ChoosesTheForegroundWindowAsTheActiveOne) {
    win32test::TestWindows windows;
    const auto memo = windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    windows.create("CLI other", "Other", {520, 120, 920, 320});
    windows.act("raise", memo);
    SetForegroundWindow(hwnd(memo));
    if (GetForegroundWindow() != hwnd(memo))
        GTEST_SKIP() << "wine gave the window no foreground: " << GetForegroundWindow();
    const Result r = runCli({"place", "--active", "60", "70", "300", "200"});
    EXPECT_EQ(r.status, 0u) << r.err;
    EXPECT_EQ(windows.rect(memo), (Rect{60, 70, 360, 270}));
    const nlohmann::json rows = nlohmann::json::parse(runCli({"list", "--json"}).out);
    for (const auto& listed : rows)
        EXPECT_EQ(listed.at("active"), listed.at("id") == idOf(memo)) << listed;
}

TEST(CliWin32, WaitsForAWindowMadeAfterItStartedOrRunsOutOfTime) {
    win32test::TestWindows windows;
    Started waiting = startCli({"wait", "--json", "--timeout", "120", "CLI made later"});
    const auto late = windows.create("CLI made later", "Late", {300, 200, 600, 400});
    const Result r = finish(waiting);
    EXPECT_EQ(r.status, 0u) << r.err;
    const nlohmann::json row = nlohmann::json::parse(r.out);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0].at("id"), idOf(late));

    const Result timedOut = runCli({"wait", "--timeout", "0.3", "--class", "Nothing"});
    EXPECT_EQ(timedOut.status, 1u);
    EXPECT_NE(timedOut.err.find("no window of the class \"Nothing\" was listed within 0.3 s"),
              std::string::npos)
        << timedOut.err;
}

// A console of the test's own, which the command line shares, as it shares a shell's.
class SharedConsole : public ::testing::Test {
protected:
    void SetUp() override {
        // Under wine the test starts with no console of use (its pages read 0), yet attached
        // to one, so AllocConsole alone is refused.
        if (!GetConsoleCP()) {
            FreeConsole();
            ASSERT_TRUE(AllocConsole()) << GetLastError();
            allocated_ = true;
        }
        // A shell's pages that are not UTF-8, and not the same for input and output.
        ASSERT_TRUE(SetConsoleCP(437));
        ASSERT_TRUE(SetConsoleOutputCP(850));
        ASSERT_EQ(GetConsoleCP(), 437u);
        ASSERT_EQ(GetConsoleOutputCP(), 850u);
    }
    void TearDown() override {
        if (allocated_) FreeConsole();
    }

private:
    bool allocated_ = false;
};

// Ctrl+C goes to every process of the console; the test's own handler keeps the test alive.
BOOL WINAPI keepTestAlive(DWORD event) {
    return event == CTRL_C_EVENT;
}

TEST_F(SharedConsole, TheCodePagesAreTheShellsAgainAfterEveryWayOut) {
    win32test::TestWindows windows;
    windows.create(kMemo, "Notepad", {500, 100, 900, 400});
    const struct {
        std::vector<std::string> args;
        DWORD status;
    } runs[] = {
        {{"list"}, 0},
        {{"resize", kMemo, "640", "480"}, 0},
        {{"resize", "no such window", "640", "480"}, 1},
        {{"resize", kMemo, "-640", "480"}, 2},
        {{"--help"}, 0},
    };
    for (const auto& run : runs) {
        const Result r = runCli(run.args);
        EXPECT_EQ(r.status, run.status) << r.err;
        EXPECT_EQ(GetConsoleCP(), 437u) << testing::PrintToString(run.args);
        EXPECT_EQ(GetConsoleOutputCP(), 850u) << testing::PrintToString(run.args);
    }
    // The output is UTF-8 still, whatever the console's page.
    EXPECT_NE(runCli({"list"}).out.find(kMemo), std::string::npos);
}

// Whether the console's pages are the shell's again while the process still runs. A handler
// that never runs would leave it held for good: 6,000 short waits, a minute at least, end that.
bool pagesBackWhileRunning(HANDLE process) {
    for (int waits = 0; GetConsoleOutputCP() != 850u || GetConsoleCP() != 437u; ++waits)
        if (waits == 6000 || WaitForSingleObject(process, 10) != WAIT_TIMEOUT) return false;
    return true;
}

TEST_F(SharedConsole, CtrlCPutsTheCodePagesBack) {
    ASSERT_TRUE(SetConsoleCtrlHandler(keepTestAlive, TRUE));
    // A pipe far smaller than the help text, which nobody reads yet: the command line waits in
    // its write, with the console in UTF-8, until Ctrl+C comes.
    Started s = startCli({"--help"}, 64);
    while (GetConsoleOutputCP() != CP_UTF8 &&
           WaitForSingleObject(s.process.hProcess, 10) == WAIT_TIMEOUT) {
    }
    ASSERT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8))
        << "the command line ended before it switched the console";
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    // Still held in its write, the command line cannot have come back from wmain: the pages
    // are put back by its handler of the event.
    EXPECT_TRUE(pagesBackWhileRunning(s.process.hProcess));
    // Ending flushes what is left of the output, so it ends once the pipe is read. Windows
    // gives STATUS_CONTROL_C_EXIT; wine 8's default handler ends the process with 0.
    const Result r = finish(s);
    SetConsoleCtrlHandler(keepTestAlive, FALSE);
    EXPECT_TRUE(r.status == static_cast<DWORD>(STATUS_CONTROL_C_EXIT) || r.status == 0) << r.status;
    EXPECT_EQ(GetConsoleCP(), 437u);
    EXPECT_EQ(GetConsoleOutputCP(), 850u);
}

} // namespace
