// SPDX-License-Identifier: MIT
// markrun.cpp: a stand-in program for the installer's checks: records that it ran, and says
// whether it runs with administrator rights (an elevated token).
//
//   markrun [ARGS]   writes its command line to ran.txt beside itself; prints "elevated" or
//                    "limited"
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    wchar_t* slash = std::wcsrchr(path, L'\\');
    if (!slash || slash - path + 8 >= MAX_PATH) return 1;
    std::wcscpy(slash + 1, L"ran.txt");
    if (FILE* mark = _wfopen(path, L"w")) {
        std::fwprintf(mark, L"%ls\n", GetCommandLineW());
        std::fclose(mark);
    }

    TOKEN_ELEVATION elevation{};
    HANDLE token = nullptr;
    DWORD size = 0;
    bool elevated =
        OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) &&
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
        elevation.TokenIsElevated;
    if (token) CloseHandle(token);
    std::puts(elevated ? "elevated" : "limited");
    return 0;
}
