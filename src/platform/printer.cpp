/*
 * Feeds print data to a shell command running as a child process, one job at a time. Starting a
 * job forks the command with a pipe as its standard input and keeps the pid and the write end in
 * file-level state; writes go into that pipe, and ending the job closes it, waits for the child
 * and reports success. SIGPIPE stays ignored in between, so a started job must be ended to bring
 * back the saved action.
 */
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t job_pid = -1;
int job_input = -1;
bool job_failed = false;
struct sigaction saved_sigpipe {};

bool lpr_on_path() {
    const char* path = std::getenv("PATH");
    if (!path) {
        return false;
    }
    std::string dirs = path;
    size_t from = 0;
    // The bound includes size() so that a trailing colon still yields its empty last entry:
    // "/bin:" gives "/bin" and then "", which means the current directory.
    while (from <= dirs.size()) {
        size_t end = dirs.find(':', from);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string dir = dirs.substr(from, end - from);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/lpr";
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        from = end + 1;
    }
    return false;
}

// The command line of the printer, empty when there is none.
std::string printer_command() {
    const char* configured = std::getenv("TAMSOLIN_PRINTER");
    // A variable that is set but empty also wins, so no job starts then even if lpr is installed.
    if (configured) {
        return configured;
    }
    return lpr_on_path() ? "lpr" : "";
}

// The child's own output would land on our screen.
void quiet_child_output() {
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
}

} // namespace

bool printer_start_job() {
    std::string command = printer_command();
    if (command.empty() || job_pid > 0) {
        return false;
    }
    int pipe_fds[2];
    // Close-on-exec keeps the write end out of the command, which would otherwise never see the
    // end of its input.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return false;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipe_fds[0], STDIN_FILENO);
        quiet_child_output();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    close(pipe_fds[0]);
    job_pid = pid;
    job_input = pipe_fds[1];
    job_failed = false;
    // A command that stops reading must end the job, not the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_sigpipe);
    return true;
}

bool printer_write(const void* data, uint32_t count) {
    if (job_input < 0 || job_failed) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        ssize_t done = write(job_input, bytes, count);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            job_failed = true;
            return false;
        }
        bytes += done;
        count -= static_cast<uint32_t>(done);
    }
    return true;
}

bool printer_end_job() {
    if (job_pid <= 0) {
        return false;
    }
    // Close before waiting: a command that reads to the end of its input would otherwise never
    // exit, and waitpid would block.
    close(job_input);
    job_input = -1;
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(job_pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    job_pid = -1;
    sigaction(SIGPIPE, &saved_sigpipe, nullptr);
    bool exited_cleanly = reaped > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return exited_cleanly && !job_failed;
}
