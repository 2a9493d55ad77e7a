#include "archive/archive_directory.h"

#include "archive/archive_reader.h"
#include "frame/disk_error.h"
#include "tui/dialogs.h"

int16_t read_archive_directory(std::vector<ArchiveEntry>& entries, ArchiveError& error,
                               const char* path, ArchiveFormat format) {
    set_status(1);
    ArchiveError result = ARCHIVE_OK;
    try {
        DiskRecoveryPoint armed;
        result = read_archive_members(path, format, entries);
        if (result == ARCHIVE_DISK_ERROR) {
            report_disk_error();
        }
    } catch (const DiskOperationAbandoned&) {
        // The disk error dialog has been shown and has set the indicator back.
        entries.clear();
        error = ARCHIVE_DISK_ERROR;
        return 0;
    }
    set_status(0);
    if (result != ARCHIVE_OK) {
        error = result;
        return 0;
    }
    return static_cast<int16_t>(entries.size());
}
