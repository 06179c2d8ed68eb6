// SPDX-License-Identifier: MIT
// gnome_quits_test.cpp: GNOME Shell quits under the running program (inside tools/gnome-session).
#include "tests/e2e/compositor_quits.h"
#include "tests/support/gnome_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Needs the shell's pid from the session, and waits for the program's window to appear in the
// shell, so the shell quits under a shown window rather than during start-up.
TEST(GnomeQuits, TheProgramSaysSoAndEndsWithStatusOne) {
    const char* shell = std::getenv("GNOME_SHELL_PID");
    ASSERT_TRUE(shell) << "not inside tools/gnome-session";
    gnometest::Probe probe;
    testsupport::ProgramRun program(PROGRAM_PATH);
    ASSERT_TRUE(gnometest::Probe::waitFor(
        [&] { return probe.byTitle("Tolvarinsketta Ver. 0.2").has_value(); }, 120))
        << "the program's window never appeared";

    // The pid text is parsed with atoi.
    quitUnder(program, static_cast<pid_t>(std::atoi(shell)));
}

} // namespace
