// Reads the member list of an archive file: only the headers, each member's data skipped
// by seeking to the next header. Opens no dialog: the caller decides what the user sees.
#pragma once

#include "archive_headers/archive_entry.h"

#include "archive_headers/member_row.h"

#include <functional>
#include <vector>

// Hands each member to `take` in the order of the headers, until the list ends (OK), a
// header fails (its error, after the members before it) or `take` says no more
// (ArchiveError::NO_MEMORY). A member's name lives only until `take` returns.
ArchiveError walk_archive_members(const char* path, ArchiveFormat format,
                                  const std::function<bool(const ArchiveMember&)>& take);

// Appends one row per member to `entries`. ArchiveError::OK when the list ended normally (it
// may be empty); otherwise the failure, with `entries` emptied. ArchiveError::DISK_ERROR means
// the file could not be opened or read and nothing has been shown yet. The file is closed
// on every way out.
ArchiveError read_archive_members(const char* path, ArchiveFormat format,
                                  std::vector<ArchiveEntry>& entries);
