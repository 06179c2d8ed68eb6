// SPDX-License-Identifier: MIT
// program_run.h: the real program started as a child of the test, its standard error kept.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

namespace testsupport {

// Starts program with no arguments, its standard error on a pipe the test reads. A program
// still running when this goes is killed and reaped.
class ProgramRun {
public:
    explicit ProgramRun(const std::string& program);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    // Waits (bounded) for the program to end by itself; kills it when it does not. Answers
    // whether it ended in time; status() is its wait status either way.
    bool endsWithin(std::chrono::seconds within);
    // Sends signal and waits for the program to end.
    void stop(int signal);
    int status() const { return status_; }
    // What the program has written to standard error since the last call.
    std::string said();

private:
    void reap(int options);

    pid_t pid_ = -1;
    int err_ = -1;
    int status_ = 0;
};

} // namespace testsupport
