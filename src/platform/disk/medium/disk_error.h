// How a disk or file failure ends an operation: the failure is told to the reporter the
// program installed (nothing is shown without one), then DiskOperationAbandoned unwinds to
// the operation's runner with the failure inside, closing what was opened on the way.
#pragma once

#include "platform/disk/medium/dos_types.h"

#include <optional>
#include <string>

// What was being done when the failure came. DEVICE: the medium itself failed, as the
// answer to a device error tells in the detail.
enum class DiskAction { ACCESS, OPEN, CREATE, READ, WRITE, SEEK, CLOSE, DELETE, REPLACE, DEVICE };

// One failure, as much of it as the code that met it knows.
struct DiskError {
    int drive = 0;    // 1 = A:, or a medium slot; 0 for a host path, or when not known
    std::string path; // the file; empty when not known
    DiskAction action = DiskAction::ACCESS;
    DosError cause = DOS_OK; // DOS_OK when no DOS error tells the cause ...
    std::string detail{};    // ... and this may tell it instead
};

// Ends a disk operation; `error` is the failure that ended it, none when the user has
// already answered (an Abort).
struct DiskOperationAbandoned {
    std::optional<DiskError> error;
};

// The detail of a write that put fewer bytes than asked: DOS's sign of a full disk.
constexpr const char* DISK_ERROR_SHORT_WRITE = "the disk is full";

// The failure at `path`, its drive taken from a leading drive letter or slot root.
DiskError disk_error_at(const std::string& path, DiskAction action, DosError cause,
                        const char* detail = nullptr);
// One line that says what failed, for a caller with no screen: "cannot write
// A:\DISKS.DAT: access denied (DOS error 5)"; a path on a medium slot without its root.
std::string disk_error_line(const DiskError& error);
// The line of the failure that ended an operation; empty when none is known.
std::string abandon_cause(const DiskOperationAbandoned& abandoned);

// The failures a user can act on, each told as what it is; any other is a disk operation
// error and no more.
enum class DiskFailure { DISK_FULL, DEVICE_ERROR, ACCESS_DENIED, OTHER };
DiskFailure disk_failure_kind(const DiskError& error);

using DiskErrorReporter = void (*)(const DiskError& error);
void install_disk_error_reporter(DiskErrorReporter reporter);

// Unwinds without a report: the user has already answered.
[[noreturn]] void abandon_disk_operation();
// Tells the reporter, then abandons with the error.
[[noreturn]] void report_disk_error(const DiskError& error = {});
// The same for a call of the file services on `path` that answered `result`; nothing when
// it answered DOS_OK.
void report_if_failed(DosError result, const std::string& path, DiskAction action);

// Set while the marker file is written; the critical-error handler then asks Retry/Abort.
bool marker_write_in_progress();
// A handler that let the marker write fail on a write-protected medium notes it, for the
// caller to tell the failure for what it was; cleared when the next marker write begins.
void note_marker_write_refused();
bool marker_write_refused();

// Keeps the marker-write flag set for exactly its lifetime, also when abandoned inside it.
struct MarkerWriteScope {
    MarkerWriteScope();
    ~MarkerWriteScope();
    MarkerWriteScope(const MarkerWriteScope&) = delete;
    MarkerWriteScope& operator=(const MarkerWriteScope&) = delete;
};
