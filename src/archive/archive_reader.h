// Reads the member list of an archive file: only the headers, each member's data skipped
// by seeking to the next header. Opens no dialog: the caller decides what the user sees.
#pragma once

#include "archive/archive_entry.h"

#include <vector>

// Appends one row per member to `entries`. ArchiveError::OK when the list ended normally (it
// may be empty); otherwise the failure, with `entries` emptied. ArchiveError::DISK_ERROR means
// the file could not be opened or read and nothing has been shown yet. The file is closed
// on every way out.
ArchiveError read_archive_members(const char* path, ArchiveFormat format,
                                  std::vector<ArchiveEntry>& entries);
