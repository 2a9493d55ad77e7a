// The member list of an archive on a diskette, read as one disk operation (a disk error
// ends only the reading) with the busy indicator showing.
#pragma once

#include "archive_headers/archive_entry.h"

#include <cstdint>
#include <vector>

// The number of members read into `entries`. 0 with `error` written is a failure (for
// ArchiveError::DISK_ERROR the user has seen the disk error already); 0 with `error` untouched
// is an archive without members.
int16_t read_archive_directory(std::vector<ArchiveEntry>& entries, ArchiveError& error,
                               const char* path, ArchiveFormat format);
