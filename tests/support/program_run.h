// SPDX-License-Identifier: MIT
// program_run.h: other programs started as children of the test, with arguments, their outputs
// kept where the test reads them.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// Starts program (looked up on PATH when it names no directory) with these arguments. inChild,
// when given, runs in the child just before the program replaces it (its environment, its
// streams, its cgroup); false from it ends the child with status 99. Returns the child's pid;
// throws when there is no child. The caller reaps it.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments = {},
                   const std::function<bool()>& inChild = {});

// A started program that this object ends: one still running when it goes is killed and
// reaped.
class ProgramRun {
public:
    // Where one of the program's outputs goes.
    enum class Output {
        kept,      // on a pipe, for said() (standard error) and printed() (standard output)
        inherited, // the test's own
        dropped,   // /dev/null
    };
    struct Options {
        std::vector<std::string> arguments;
        Output out = Output::inherited;
        Output err = Output::kept;
        std::function<bool()> inChild; // as startProgram's
    };

    explicit ProgramRun(const std::string& program) : ProgramRun(program, Options{}) {}
    ProgramRun(const std::string& program, Options options);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    // Whether it has not ended yet (an ended one is reaped here).
    bool running();
    // Waits (bounded) for the program to end by itself, reading its kept outputs meanwhile so
    // that it never blocks on them; kills it when it does not end. Answers whether it ended in
    // time; status() is its wait status either way.
    bool endsWithin(std::chrono::seconds within);
    // Sends signal and waits for the program to end.
    void stop(int signal);
    int status() const { return status_; }
    // What the program has written to standard error, or to standard output, since the last
    // call.
    std::string said();
    std::string printed();

private:
    void reap(int options);
    // Moves whatever the kept outputs hold into their buffers, without waiting.
    void drain();

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string outText_, errText_;
    int status_ = 0;
};

} // namespace testsupport
