// The host's whole state in one owner: the system facts a test may set, the handler slots,
// the printer's job, the last spawn's error, the drive map's folder, and what lasts as long
// as the process.
#pragma once

#include "platform/host/system.h"

#include <csignal>
#include <string>
#include <sys/types.h>

struct WorkerPool;

struct SystemState {
    bool version_set = false;
    DosVersion version_override{5, 0};
    long long memory_budget = -1; // bytes mem_alloc may still give; negative: no budget
    DosHandlerSet handlers{nullptr, nullptr, nullptr};
    // The system's set and the program's, taken in turn around a child.
    bool system_set_next = true;
    DosHandlerSet system_handlers{nullptr, nullptr, nullptr};
    DosHandlerSet program_handlers{nullptr, nullptr, nullptr};
};

struct PrinterJob {
    int time_limit_ms = 0; // 0: the usual limit
    pid_t pid = -1;
    int input = -1;
    bool failed = false;
    struct sigaction saved_sigpipe {};
};

// Facts of the running process, which no reset can take back: its number, kept once asked
// (and forgotten in a child made by fork), and the worker threads' pool, made by the first
// work and never destroyed, since its threads serve it until the process is gone.
struct HostProcess {
    int pid = 0;
    bool fork_watched = false;
    WorkerPool* workers = nullptr;
};

struct HostState {
    SystemState system;
    PrinterJob printer;
    int spawn_error = 0; // the DOS error of the last spawn that failed
    std::string drive_map_folder;
    HostProcess process;

    // Back to the state at start; the process's own facts stay.
    void reset();
};

HostState& host_state();
