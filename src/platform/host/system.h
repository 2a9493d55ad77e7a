// System facts and the handler table: version, memory, the environment, the three handler
// slots (terminate, Ctrl-Break, critical error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DosVersion {
    int major;
    int minor;
};
// 5.0 unless TAMSOLIN_DOS_VERSION (for example "3.20") or a test says otherwise.
DosVersion dos_version();
void set_dos_version(int major, int minor);

// Free memory in bytes, as the system reports it (or as a test budget leaves it).
uint32_t free_memory();
// Non-throwing allocation on a cache line's boundary; nullptr when memory (or the test
// budget) runs out.
void* mem_alloc(size_t size);
void mem_free(void* block);
// A budget in bytes for mem_alloc; a negative value lifts it.
void set_memory_budget(long long bytes);

std::string host_env(const char* name);

// Critical-error codes of DOS.
constexpr int CRIT_WRITE_PROTECTED = 0;
constexpr int CRIT_NOT_READY = 2;
constexpr int CRIT_UNKNOWN_MEDIA = 7;
constexpr int CRIT_GENERAL_FAILURE = 12;

// A critical-error handler answers one of these; a handler may also not return at all
// (the program's abandons the disk operation, which unwinds to the run_disk_operation
// around it).
constexpr int CRIT_ANSWER_IGNORE = 0;
constexpr int CRIT_ANSWER_RETRY = 1;
constexpr int CRIT_ANSWER_FAIL = 3;

// Device information word: bit 15 clear for a disk drive, low byte the drive (0 = A:).
constexpr uint16_t DEVICE_INFO_NOT_A_DISK = 0x8000;
constexpr uint16_t DEVICE_INFO_DRIVE = 0x00FF;
using CriticalErrorHandler = int (*)(int error_code, uint16_t device_info);
using BreakHandler = void (*)();
using TerminateHandler = void (*)();

struct DosHandlerSet {
    TerminateHandler terminate;
    BreakHandler ctrl_break;
    CriticalErrorHandler critical_error;
};
DosHandlerSet dos_get_handlers();
void dos_set_handlers(const DosHandlerSet& handlers);

// The system's handlers as found at start and the program's own, kept at start-up. A child
// runs between the system's: each swap installs the set whose turn it is, the system's
// first, then the program's.
void keep_dos_handlers(const DosHandlerSet& system, const DosHandlerSet& program);
void swap_dos_handlers();

// Called by the drive layer when an access fails at the device level: true to retry.
// With no handler installed the answer is Fail.
bool raise_critical_error(int error_code, int drive);
