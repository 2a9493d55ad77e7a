#include "archive/archive_directory.h"

#include "archive/archive_reader.h"
#include "platform/disk/medium/disk_error.h"
#include "tui/disk_operation.h"

int16_t read_archive_directory(std::vector<ArchiveEntry>& entries, ArchiveError& error,
                               const char* path, ArchiveFormat format) {
    ArchiveError result = ArchiveError::OK;
    bool completed = run_disk_operation([&] {
        result = read_archive_members(path, format, entries);
        if (result == ArchiveError::DISK_ERROR) {
            report_disk_error();
        }
    });
    if (!completed) {
        // The disk error dialog has been shown.
        entries.clear();
        error = ArchiveError::DISK_ERROR;
        return 0;
    }
    if (result != ArchiveError::OK) {
        error = result;
        return 0;
    }
    return static_cast<int16_t>(entries.size());
}
