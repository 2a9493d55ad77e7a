// A second program on the test's catalogue: a child process (forked from the test) that
// opens its own lock handles, does what `hold` does, tells the test it is done and then
// keeps what it holds until it is ended.
#pragma once

#include <functional>
#include <sys/types.h>

struct OtherProgram {
    pid_t pid = -1;

    explicit OtherProgram(const std::function<void()>& hold);
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;
    // Kills the program (SIGKILL) and waits for it.
    void end();
    ~OtherProgram() { end(); }
};
