// SPDX-License-Identifier: MIT
// cli_win32_test.cpp: the real tolvarinsketta-cli.exe under wine, with another program's
// windows: its list, exact resizes by title and by id, the raise, and its failures' statuses,
// checked through the windows' own rectangles and Z order.
#include "tests/support/testwindows_client.h"
#include "text/wtf8.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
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

Result runCli(const std::vector<std::string>& args) {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"tolvarinsketta-cli.exe";
    std::wstring command = commandArgument(path);
    for (const std::string& a : args)
        command += L" " + commandArgument(wide(a));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = outWrite;
    si.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &si, &process))
        throw std::runtime_error("cannot start tolvarinsketta-cli.exe");
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    Result r;
    std::thread errors([&] { r.err = readAll(errRead); });
    r.out = readAll(outRead);
    errors.join();
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &r.status);
    CloseHandle(outRead);
    CloseHandle(errRead);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return r;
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
    char id[16];
    std::snprintf(id, sizeof id, "0x%08x", memo);
    EXPECT_EQ(row.at("id"), id);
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

    char id[16];
    std::snprintf(id, sizeof id, "0x%08x", memo);
    r = runCli({"resize", "--raise", "--id", id, "$140", ""});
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
    char id[16];
    std::snprintf(id, sizeof id, "0x%08x", memo);
    windows.act("destroy", memo);
    const Result gone = runCli({"resize", "--id", id, "640", "480"});
    EXPECT_EQ(gone.status, 1u);
    EXPECT_NE(gone.err.find("no window"), std::string::npos) << gone.err;
    const Result help = runCli({"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
}

} // namespace
