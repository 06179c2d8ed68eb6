// SPDX-License-Identifier: MIT
// cli_win32_main.cpp: tolvarinsketta-cli's entry point on Windows: UTF-16 arguments in, UTF-8
// out, over the Win32 backend.
#include "app/cli.h"
#include "text/wtf8.h"
#include "winsys/win32/win32_backend.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The console's code pages as they were when the program started; 0 for none to put back (no
// console, or put back already). The console belongs to the shell that started the program, and
// a shell left in UTF-8 shows its next programs' text wrongly.
std::atomic<UINT> inputPage{0};
std::atomic<UINT> outputPage{0};

void restorePages() {
    if (const UINT page = inputPage.exchange(0); page && GetConsoleCP() != page) SetConsoleCP(page);
    if (const UINT page = outputPage.exchange(0); page && GetConsoleOutputCP() != page)
        SetConsoleOutputCP(page);
}

// Ctrl+C, Ctrl+Break and a closed console end the process without a return from wmain: the
// pages go back first, then the default handler ends it.
BOOL WINAPI onConsoleEvent(DWORD) {
    restorePages();
    return FALSE;
}

// Output in UTF-8, the same bytes as on Linux whether a console or a pipe reads, for the
// guard's life; the console's pages as they were afterwards, on every way out.
struct Utf8Console {
    Utf8Console() {
        inputPage = GetConsoleCP();
        outputPage = GetConsoleOutputCP();
        SetConsoleCtrlHandler(onConsoleEvent, TRUE);
        SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        restorePages();
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    const Utf8Console console;
    // One "\n" per line, as on Linux.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(text::wtf8FromUtf16({reinterpret_cast<const char16_t*>(argv[i]),
                                            std::char_traits<wchar_t>::length(argv[i])}));
    const int status = cli::run(args, std::cout, std::cerr, [](std::string&) {
        return std::make_unique<winsys::win32::Win32Backend>();
    });
    std::cout.flush();
    return std::cout ? status : cli::kFailed;
}
