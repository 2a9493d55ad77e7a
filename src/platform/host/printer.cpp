#include "platform/host/printer.h"

#include "platform/host/host_state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A command that takes no byte of the report for this long, or has not ended this long
// after the report, has stopped: a spooler takes a report in well under a second.
constexpr int TIME_LIMIT_MS = 10000;
// A command asked to end gets this long before it is killed.
constexpr int END_GRACE_MS = 1000;
// How often a command is looked at while the program waits for it to end.
constexpr int EXIT_CHECK_STEP_MS = 10;

PrinterJob& job() {
    return host_state().printer;
}

int time_limit_ms() {
    int limit = job().time_limit_ms;
    return limit > 0 ? limit : TIME_LIMIT_MS;
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(int milliseconds) {
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

int milliseconds_left(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool lpr_on_path() {
    const char* path = std::getenv("PATH");
    if (!path) {
        return false;
    }
    std::string dirs = path;
    size_t from = 0;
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

// Waits until the command takes more; false when it took nothing for the time limit.
bool wait_for_room() {
    Clock::time_point deadline = deadline_after(time_limit_ms());
    pollfd room{job().input, POLLOUT, 0};
    while (true) {
        int ready = poll(&room, 1, milliseconds_left(deadline));
        if (ready > 0) {
            return true; // room, or a closed pipe that the next write tells
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// True when the command has ended within `limit_ms`. It is left unreaped, so that its
// process group cannot pass to another process meanwhile.
bool wait_for_exit(int limit_ms) {
    Clock::time_point deadline = deadline_after(limit_ms);
    while (true) {
        siginfo_t info{};
        int result =
            waitid(P_PID, static_cast<id_t>(job().pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (result == 0 && info.si_pid == job().pid) {
            return true;
        }
        if (result != 0 && errno != EINTR) {
            return true; // nothing left to wait for
        }
        int left = milliseconds_left(deadline);
        if (left == 0) {
            return false;
        }
        poll(nullptr, 0, std::min(left, EXIT_CHECK_STEP_MS));
    }
}

void close_job_input() {
    if (job().input >= 0) {
        close(job().input);
        job().input = -1;
    }
}

// Ends the command and whatever it started in its process group: asked first, then
// killed. What it took so far is not a printed report.
void end_command() {
    job().failed = true;
    close_job_input();
    kill(-job().pid, SIGTERM);
    wait_for_exit(END_GRACE_MS);
    kill(-job().pid, SIGKILL);
}

// True when the command exited with 0.
bool reap_command() {
    int status = 0;
    pid_t reaped = -1;
    do {
        reaped = waitpid(job().pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    return reaped == job().pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool printer_start_job() {
    std::string command = printer_command();
    if (command.empty() || job().pid > 0) {
        return false;
    }
    int pipe_fds[2];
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
        setpgid(0, 0); // its own group, so that ending it ends all it started
        dup2(pipe_fds[0], STDIN_FILENO);
        quiet_child_output();
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid); // as the child does, before anything signals the group
    close(pipe_fds[0]);
    // Writes wait for room by poll, within the time limit.
    fcntl(pipe_fds[1], F_SETFL, fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
    job().pid = pid;
    job().input = pipe_fds[1];
    job().failed = false;
    // A command that stops reading must end the job, not the program.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &job().saved_sigpipe);
    return true;
}

bool printer_write(const void* data, uint32_t count) {
    if (job().input < 0 || job().failed) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (count > 0) {
        ssize_t done = write(job().input, bytes, count);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_for_room()) {
                continue;
            }
            end_command();
            return false;
        }
        if (done <= 0) {
            job().failed = true;
            return false;
        }
        bytes += done;
        count -= static_cast<uint32_t>(done);
    }
    return true;
}

bool printer_end_job() {
    if (job().pid <= 0) {
        return false;
    }
    close_job_input();
    if (!wait_for_exit(time_limit_ms())) {
        end_command();
    }
    bool exited_cleanly = reap_command();
    job().pid = -1;
    sigaction(SIGPIPE, &job().saved_sigpipe, nullptr);
    return exited_cleanly && !job().failed;
}

void set_printer_time_limit_for_tests(int milliseconds) {
    job().time_limit_ms = milliseconds > 0 ? milliseconds : 0;
}
