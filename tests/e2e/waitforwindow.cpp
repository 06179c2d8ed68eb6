// SPDX-License-Identifier: MIT
// waitforwindow.cpp: waits until a program shows a window of a class and is ready for input;
// lets scripts on the Linux side (tools/run, tools/package) know that the utility is up.
//
//   waitforwindow CLASS [MILLISECONDS]   exit status 0 once shown, 1 when not in time
#include <windows.h>

#include <cstdlib>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: waitforwindow CLASS [MILLISECONDS]\n");
        return 2;
    }
    const DWORD limit = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 60000;
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowW(argv[1], nullptr);
        if (window && IsWindowVisible(window)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid)) {
                WaitForInputIdle(process, 10000);
                CloseHandle(process);
            }
            // Answered once it has handled what was sent before: it has painted.
            DWORD_PTR answer;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer);
            return 0;
        }
        if (GetTickCount() - start > limit) return 1;
        Sleep(50);
    }
}
