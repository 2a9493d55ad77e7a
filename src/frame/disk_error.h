// The single recovery point for disk and file failures. An operation that touches a file
// or a diskette arms it with a DiskRecoveryPoint and catches DiskOperationAbandoned; an
// abandon unwinds to the innermost armed operation, closing what was opened on the way.
#pragma once

#include "platform/system.h"

#include <cstdint>

struct DiskOperationAbandoned {};

// Arms the recovery point for its lifetime; nesting is allowed, the innermost wins.
struct DiskRecoveryPoint {
    DiskRecoveryPoint();
    ~DiskRecoveryPoint();
    DiskRecoveryPoint(const DiskRecoveryPoint&) = delete;
    DiskRecoveryPoint& operator=(const DiskRecoveryPoint&) = delete;
};
int disk_recovery_depth();

// Unwinds to the innermost armed operation.
[[noreturn]] void abandon_disk_operation();
// Shows " Disk operation error !" and abandons the operation.
[[noreturn]] void report_disk_error();

// Set while the marker file is written; selects the Retry/Abort question.
extern int16_t marker_write_in_progress;

int critical_error_handler(int error_code, uint16_t device_info);
void break_handler();
// Installs the handler set whose turn it is: the system's first, then the program's.
void swap_dos_handlers();
extern DosHandlerSet system_handlers;
extern DosHandlerSet program_handlers;
