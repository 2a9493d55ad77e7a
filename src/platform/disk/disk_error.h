// How a disk or file failure ends an operation: the failure is told to the reporter the
// program installed (nothing is shown without one), then DiskOperationAbandoned unwinds to
// the operation's runner, closing what was opened on the way.
#pragma once

struct DiskOperationAbandoned {};

using DiskErrorReporter = void (*)();
void install_disk_error_reporter(DiskErrorReporter reporter);

// Unwinds without a report: the user has already answered.
[[noreturn]] void abandon_disk_operation();
// Tells the reporter, then abandons.
[[noreturn]] void report_disk_error();

// Set while the marker file is written; the critical-error handler then asks Retry/Abort.
bool marker_write_in_progress();

// Keeps the marker-write flag set for exactly its lifetime, also when abandoned inside it.
struct MarkerWriteScope {
    MarkerWriteScope();
    ~MarkerWriteScope();
    MarkerWriteScope(const MarkerWriteScope&) = delete;
    MarkerWriteScope& operator=(const MarkerWriteScope&) = delete;
};
