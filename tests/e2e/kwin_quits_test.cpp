// SPDX-License-Identifier: MIT
// kwin_quits_test.cpp: the program in a KWin session whose KWin quits under it: it says so and
// ends with status 1, without hanging. Ends the session it runs in, so it runs alone.
#include "tests/e2e/compositor_quits.h"
#include "tests/support/kwin_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(KWinQuits, TheProgramSaysSoAndEndsWithStatusOne) {
    const char* kwin = std::getenv("KWIN_SESSION_PID");
    ASSERT_TRUE(kwin) << "not inside tools/kwin-session";
    testsupport::ProgramRun program(PROGRAM_PATH);

    // The program chose KWin's backend and shows its window as a Wayland client.
    kwintest::Probe probe;
    ASSERT_TRUE(kwintest::Probe::waitFor(
        [&] { return probe.byCaption("Tolvarinsketta Ver. 0.2").has_value(); }, 120))
        << "the program's window never appeared";

    quitUnder(program, static_cast<pid_t>(std::atoi(kwin)));
}

} // namespace
