// SPDX-License-Identifier: MIT
// cli_main.cpp: tolvarinsketta-cli's entry point: the arguments, the session's backend, the
// exit status.
#include "backend_choice.h"
#include "cli.h"
#include "notice_texts.h"

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A display server that dies under a write ends the write, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = cli::run(
        args, std::cout, std::cerr,
        [](std::string& error) {
            BackendChoice choice = chooseBackend();
            // The same once-only word as the program's, where only XWayland windows are reached.
            if (const NoticeText notice = sessionNoticeText(choice.notice); !notice.console.empty())
                std::cerr << "tolvarinsketta-cli: " << notice.console << "\n";
            error = choice.error;
            return std::move(choice.backend);
        },
        winsys::backendNames("|"));
    std::cout.flush();
    return std::cout ? status : cli::kFailed;
}
