// SPDX-License-Identifier: MIT
// kwin_quits_test.cpp: the program in a KWin session whose KWin quits under it: it says so and
// ends with status 1, without hanging. Ends the session it runs in, so it runs alone.
#include "tests/wayland/kwin_probe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(KWinQuits, TheProgramSaysSoAndEndsWithStatusOne) {
    const char* kwin = std::getenv("KWIN_SESSION_PID");
    ASSERT_TRUE(kwin) << "not inside tools/kwin-session";
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t program = fork();
    if (program == 0) {
        dup2(err[1], 2);
        close(err[0]);
        execl(PROGRAM_PATH, PROGRAM_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);

    // The program chose KWin's backend and shows its window as a Wayland client.
    kwintest::Probe probe;
    ASSERT_TRUE(kwintest::Probe::waitFor(
        [&] { return probe.byCaption("Tolvarinsketta Ver. 0.2").has_value(); }, 30))
        << "the program's window never appeared";

    ASSERT_EQ(kill(static_cast<pid_t>(std::atoi(kwin)), SIGTERM), 0);
    int status = 0;
    const bool ended =
        kwintest::Probe::waitFor([&] { return waitpid(program, &status, WNOHANG) == program; }, 30);
    if (!ended) {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
    }
    std::string said;
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);

    ASSERT_TRUE(ended) << "the program hangs without its compositor";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; said: " << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("tolvarinsketta: the Wayland compositor went away."), std::string::npos)
        << said;
}

} // namespace
