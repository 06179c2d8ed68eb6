// SPDX-License-Identifier: MIT
// compositor_quits.h: a Wayland compositor quits under the running program, which must say so
// and end with status 1, without hanging.
#pragma once
#include "tests/support/program_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>

// Ends the compositor with SIGTERM under program, whose window is up, and checks how the
// program ends.
inline void quitUnder(testsupport::ProgramRun& program, pid_t compositor) {
    ASSERT_EQ(kill(compositor, SIGTERM), 0);
    const bool ended = program.endsWithin(std::chrono::seconds(60));
    const std::string said = program.said();
    const int status = program.status();

    ASSERT_TRUE(ended) << "the program hangs without its compositor";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; said: " << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("tolvarinsketta: the Wayland compositor went away."), std::string::npos)
        << said;
}
