// Giving a registered disk another ID: its disk record, its file records (every comment
// kept), its content hashes and its remembered source all move to the new ID. Nothing
// here touches the diskette: its marker is the caller's.
#pragma once

#include "catalog/disk_sources.h"

#include <optional>
#include <string_view>

// Renames disk old_id, which must be registered, to new_id, which must be free. The records
// change in one journalled step: their copies under new_id are stored unseen and the commit
// makes them the disk's as the old ones go, so a kill leaves the disk under one of its IDs,
// whole. The hashes go before it and come back under new_id after it. Failures are disk
// errors.
void rename_disk(const char* old_id, const char* new_id);
// The remembered source of old_id becomes new_id's in one write of the file: `now` when
// given (the source as a new marker left it), else the old line under the new ID.
void rename_disk_source(std::string_view old_id, std::string_view new_id,
                        const std::optional<DiskSource>& now);
