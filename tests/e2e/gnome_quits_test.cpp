// SPDX-License-Identifier: MIT
// gnome_quits_test.cpp: GNOME Shell quits under the running program (inside tools/gnome-session).
#include "tests/wayland/gnome_probe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(GnomeQuits, TheProgramSaysSoAndEndsWithStatusOne) {
    const char* shell = std::getenv("GNOME_SHELL_PID");
    ASSERT_TRUE(shell) << "not inside tools/gnome-session";
    gnometest::Probe probe;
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
    ASSERT_TRUE(gnometest::Probe::waitFor(
        [&] { return probe.byTitle("Tolvarinsketta Ver. 0.2").has_value(); }, 30))
        << "the program's window never appeared";

    ASSERT_EQ(kill(static_cast<pid_t>(std::atoi(shell)), SIGTERM), 0);
    int status = 0;
    const bool ended = gnometest::Probe::waitFor(
        [&] { return waitpid(program, &status, WNOHANG) == program; }, 30);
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

    ASSERT_TRUE(ended) << "the program hangs without its shell";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; said: " << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("tolvarinsketta: the Wayland compositor went away."), std::string::npos)
        << said;
}

} // namespace
