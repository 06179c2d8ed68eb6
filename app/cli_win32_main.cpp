// SPDX-License-Identifier: MIT
// cli_win32_main.cpp: tolvarinsketta-cli's entry point on Windows: UTF-16 arguments in, UTF-8
// out, over the Win32 backend.
#include "app/cli.h"
#include "text/wtf8.h"
#include "winsys/win32/win32_backend.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    // The same bytes as on Linux: UTF-8, one "\n" per line, whether a console or a pipe reads.
    SetConsoleOutputCP(CP_UTF8);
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
