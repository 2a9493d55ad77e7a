/*
 * Checks standard error for a terminal and restores SIGPIPE's default effect.
 */
#include "platform/host/command_output.h"

#include <csignal>
#include <unistd.h>

bool standard_error_is_terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

void end_quietly_on_closed_pipe() {
    std::signal(SIGPIPE, SIG_DFL);
    // A blocked signal stays blocked across exec and would remain pending despite SIG_DFL.
    sigset_t broken_pipe;
    sigemptyset(&broken_pipe);
    sigaddset(&broken_pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &broken_pipe, nullptr);
}
