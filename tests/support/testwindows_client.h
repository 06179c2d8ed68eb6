// SPDX-License-Identifier: MIT
// testwindows_client.h: the testwindows helper process, driven from a Windows test over pipes.
#pragma once

#include "tests/support/escape.h"
#include "winsys/winsys.h"

#include <windows.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace win32test {

using testsupport::escape;

// The helper program beside this test's .exe; its windows die with it.
class TestWindows {
public:
    // Starts testwindows.exe from this test's own directory; if the module path has no slash,
    // find_last_of gives npos, npos + 1 wraps to 0, and the path becomes plain "testwindows.exe".
    TestWindows() {
        wchar_t self[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring path(self, n);
        path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"testwindows.exe";

        // The pipes are made inheritable so the child receives its stdin and stdout ends through
        // CreateProcessW with inheritance on.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE childIn, childOut;
        if (!CreatePipe(&childIn, &toChild_, &inherit, 0) ||
            !CreatePipe(&fromChild_, &childOut, &inherit, 0))
            throw std::runtime_error("CreatePipe failed");
        // This side's ends must not be inherited: a child holding a copy of toChild_ would never
        // see end of input when the destructor closes it.
        SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = childIn;
        si.hStdOutput = childOut;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The quotes keep a path with spaces as one argument; CreateProcessW needs a writable
        // command-line buffer, hence data().
        std::wstring command = L"\"" + path + L"\"";
        if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &si, &process_))
            throw std::runtime_error("cannot start testwindows.exe");
        // The parent drops the child's ends so ReadFile on fromChild_ fails once the helper exits,
        // instead of blocking.
        CloseHandle(childIn);
        CloseHandle(childOut);
    }
    // Sends quit first, then closes the pipe and waits up to 10 s for the helper, whose exit takes
    // all its windows with it.
    ~TestWindows() {
        send("quit");
        CloseHandle(toChild_);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(fromChild_);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    // Writes one command line and reads the single reply byte by byte up to '\n', dropping '\r'.
    // Quit gets no reply, so nothing is read; a failed read returns what came so far.
    std::string send(const std::string& line) {
        const std::string out = line + "\n";
        DWORD written;
        WriteFile(toChild_, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
        if (line == "quit") return "";
        std::string answer;
        for (char ch; ReadFile(fromChild_, &ch, 1, &written, nullptr) && written == 1;) {
            if (ch == '\n') break;
            if (ch != '\r') answer += ch;
        }
        return answer;
    }
    // A command that must succeed; the numbers after "ok".
    std::vector<long long> ok(const std::string& line) {
        const std::string answer = send(line);
        auto numbers = testsupport::okNumbers(answer);
        if (!numbers) throw std::runtime_error("testwindows: " + line + " -> " + answer);
        return *numbers;
    }
    winsys::Handle create(const std::string& title, const std::string& className,
                          const winsys::Rect& frame) {
        const auto made =
            ok("create name=" + escape(title) + " class=" + escape(className) +
               " x=" + std::to_string(frame.Left) + " y=" + std::to_string(frame.Top) +
               " w=" + std::to_string(winsys::widthOf(frame)) +
               " h=" + std::to_string(winsys::heightOf(frame)));
        // at(0) throws if the reply was "ok" with no handle.
        return static_cast<winsys::Handle>(made.at(0));
    }
    // For verbs that take only a handle; any "error" reply, such as a refused focus, throws
    // through ok().
    void act(const char* what, winsys::Handle w) {
        ok(std::string(what) + " " + std::to_string(w));
    }
    // The helper's process, which owns every window it makes.
    std::uint32_t pid() const { return process_.dwProcessId; }
    winsys::Rect rect(winsys::Handle w) {
        // The reply's order, left top right bottom, is the order of the Rect's fields.
        const auto r = ok("rect " + std::to_string(w));
        return {static_cast<std::int32_t>(r.at(0)), static_cast<std::int32_t>(r.at(1)),
                static_cast<std::int32_t>(r.at(2)), static_cast<std::int32_t>(r.at(3))};
    }

private:
    HANDLE toChild_ = nullptr, fromChild_ = nullptr;
    PROCESS_INFORMATION process_{};
};

} // namespace win32test
