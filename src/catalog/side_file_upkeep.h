// What the catalogue's changes do to the entries of a side file (side_file.h) besides what
// its readers' rule gives for free: entries of records that go are dropped with them, so
// that no later record in the same slot with the same content inherits them, and a renamed
// disk's entries are copied to the records of its new ID before the change commits them.
#pragma once

#include "catalog/records.h"
#include "catalog/side_file.h"

#include <cstdint>
#include <utility>
#include <vector>

// Marks deleted every entry tied to one of these file record numbers (rising).
void forget_record_side_entries(SideFile file, const std::vector<uint32_t>& records);
// Appends, for each (old, new) pair of record numbers whose old record has an entry, a copy
// of the entry under `new_id` tied to the new record (a copy of the old one). The old
// entries stay until the change drops them; a disk's own entries are its owner's to copy.
void copy_side_entries(SideFile file, const char* new_id,
                       const std::vector<std::pair<uint32_t, uint32_t>>& numbers);
