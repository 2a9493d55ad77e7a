// The members of an archive file as the index keeps them, read by the archive viewer's own
// header readers and within its limits, with the reason when they are not the whole list.
#pragma once

#include "archive_headers/archive_entry.h"
#include "catalog/archive_index.h"

#include <vector>

// Fills `members` with what the headers of the file at `path` (a DOS path) list, in their
// order, and says why that is not the whole list: a damaged header keeps the members
// before it, an archive longer than the viewer lists keeps those the viewer would show.
ArchiveNote read_archive_index(const char* path, ArchiveFormat format,
                               std::vector<IndexedMember>& members);
