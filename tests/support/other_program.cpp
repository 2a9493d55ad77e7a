#include "support/other_program.h"

#include "catalog/catalogue_lock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

OtherProgram::OtherProgram(const std::function<void()>& hold) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    pid = fork();
    if (pid == 0) {
        close(ready[0]);
        // The test's own lock handles are another program's: this one opens its own.
        close_catalogue();
        set_catalogue_wait_hook(nullptr);
        set_catalogue_wait_limit(-1);
        hold();
        char byte = 'r';
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the other program ended before it was ready";
    close(ready[0]);
}

void OtherProgram::end() {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}
