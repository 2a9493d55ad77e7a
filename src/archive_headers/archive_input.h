// An archive file opened read-only through the DOS file services, read by absolute
// positions. The header readers work on it; nothing here opens a dialog.
#pragma once

#include "archive_headers/archive_entry.h"

#include <cstdint>

struct ArchiveInput {
    int handle = -1;

    ArchiveInput() = default;
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;
    // Closes on every way out, an abandoned disk operation included.
    ~ArchiveInput();
};

// ArchiveError::DISK_ERROR when the file cannot be opened.
ArchiveError archive_open(ArchiveInput& input, const char* path);
// Reads up to `count` bytes from `position`; `done` says how many arrived (fewer at the end
// of the file). ArchiveError::SEEK_FAILED for a position outside 0 to 2^31 - 1 or a refused seek,
// ArchiveError::DISK_ERROR for a failed read.
ArchiveError archive_read_at(ArchiveInput& input, int64_t position, uint8_t* buffer, uint32_t count,
                             uint32_t& done);
// The length of the file. ArchiveError::SEEK_FAILED when it cannot be learnt.
ArchiveError archive_length(ArchiveInput& input, int64_t& length);
