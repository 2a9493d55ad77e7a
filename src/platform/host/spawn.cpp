#include "platform/host/spawn.h"

#include "platform/host/host_state.h"
#include "platform/terminal/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int SIGNAL_EXIT_BASE = 128;
// Dispositions a child must not inherit from us (we ignore some of them).
constexpr int CHILD_DEFAULT_SIGNALS[] = {SIGINT,  SIGQUIT, SIGTSTP, SIGTTIN,
                                         SIGTTOU, SIGPIPE, SIGHUP,  SIGTERM};

int dos_error_of(int error_number) {
    switch (error_number) {
    // Only a program that is not there is missing; one that is there but cannot be run
    // (no permission, no program format) is told apart.
    case ENOENT:
    case ENOTDIR:
        return SPAWN_ERR_NOT_FOUND;
    case ENOMEM:
    case EAGAIN:
        return SPAWN_ERR_NO_MEMORY;
    case E2BIG:
        return SPAWN_ERR_ARGUMENTS_TOO_LONG;
    default:
        return SPAWN_ERR_CANNOT_RUN;
    }
}

int fail(int dos_error) {
    host_state().spawn_error = dos_error;
    return -1;
}

bool owns_terminal() {
    return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Makes `group` the terminal's foreground group. SIGTTOU is blocked for the call, so a
// process that lost the terminal (its child was killed while holding it) can take it back.
void give_terminal_to(pid_t group) {
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    tcsetpgrp(STDIN_FILENO, group);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void exec_child(bool search, const char* program, const char* const* args,
                             int report_fd, bool foreground) {
    setpgid(0, 0);
    if (foreground) {
        give_terminal_to(getpid());
    }
    for (int signal_number : CHILD_DEFAULT_SIGNALS) {
        signal(signal_number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    auto argv = const_cast<char* const*>(args);
    if (search) {
        execvp(program, argv);
    } else {
        execve(program, argv, environ);
    }
    int error_number = errno;
    ssize_t ignored = write(report_fd, &error_number, sizeof error_number);
    (void)ignored;
    _exit(127);
}

// The exec error the child reported through the pipe, or 0 when the exec succeeded (the
// pipe closed on exec without a word).
int read_exec_error(int fd) {
    int error_number = 0;
    for (;;) {
        ssize_t got = read(fd, &error_number, sizeof error_number);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got == static_cast<ssize_t>(sizeof error_number) ? error_number : 0;
    }
}

// Waits for the end of the child. A DOS child cannot be suspended: a stopped one is woken
// again and keeps the terminal.
int wait_for_child(pid_t pid, bool foreground) {
    for (;;) {
        int status = 0;
        pid_t got = waitpid(pid, &status, WUNTRACED);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(SPAWN_ERR_CANNOT_RUN);
        }
        if (WIFSTOPPED(status)) {
            if (foreground) {
                give_terminal_to(pid);
            }
            kill(-pid, SIGCONT);
            continue;
        }
        if (WIFSIGNALED(status)) {
            return SIGNAL_EXIT_BASE + WTERMSIG(status);
        }
        return WEXITSTATUS(status);
    }
}

int run_child(int mode, bool search, const char* program, const char* const* args) {
    if (mode != SPAWN_WAIT) {
        return fail(SPAWN_ERR_CANNOT_RUN);
    }
    if (program == nullptr || *program == 0) {
        return fail(SPAWN_ERR_NOT_FOUND);
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return fail(dos_error_of(errno));
    }
    bool foreground = owns_terminal();
    terminal_hand_to_child();
    pid_t pid = fork();
    if (pid == 0) {
        close(report[0]);
        exec_child(search, program, args, report[1], foreground);
    }
    int fork_error = errno;
    close(report[1]);
    int result = 0;
    if (pid < 0) {
        result = fail(dos_error_of(fork_error));
    } else {
        setpgid(pid, pid); // also here, so the group exists before either side relies on it
        if (foreground) {
            give_terminal_to(pid);
        }
        int exec_error = read_exec_error(report[0]);
        result = wait_for_child(pid, foreground);
        if (exec_error != 0) {
            result = fail(dos_error_of(exec_error));
        }
    }
    close(report[0]);
    if (foreground) {
        give_terminal_to(getpgrp());
    }
    terminal_take_back_from_child();
    return result;
}

bool is_runnable_file(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

int spawn_program(int mode, const char* program, const char* const* args) {
    return run_child(mode, true, program, args);
}

int spawn_program_at(int mode, const char* path, const char* const* args) {
    return run_child(mode, false, path, args);
}

int spawn_error() {
    return host_state().spawn_error;
}

std::string search_on_path(const std::string& name) {
    if (name.empty()) {
        return "";
    }
    if (name.find('/') != std::string::npos) {
        return is_runnable_file(name) ? name : "";
    }
    if (is_runnable_file(name)) {
        return "./" + name;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (is_runnable_file(candidate)) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

std::string current_folder_entry(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return "";
    }
    if (is_runnable_file(name)) {
        return "./" + name;
    }
    DIR* folder = opendir(".");
    if (folder == nullptr) {
        return "";
    }
    std::string found;
    while (const dirent* entry = readdir(folder)) {
        std::string candidate = entry->d_name;
        if (strcasecmp(candidate.c_str(), name.c_str()) == 0 && is_runnable_file(candidate) &&
            (found.empty() || candidate < found)) {
            found = candidate;
        }
    }
    closedir(folder);
    return found.empty() ? "" : "./" + found;
}

std::string command_interpreter() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return "/bin/sh";
}

bool interpreter_is_posix_shell(const std::string& interpreter) {
    size_t slash = interpreter.rfind('/');
    std::string name = slash == std::string::npos ? interpreter : interpreter.substr(slash + 1);
    return name.size() >= 2 && name.compare(name.size() - 2, 2, "sh") == 0;
}

void set_environment_variable(const char* name, const char* value) {
    setenv(name, value, 1);
}
