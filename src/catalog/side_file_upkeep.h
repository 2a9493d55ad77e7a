// What the catalogue's changes do to the entries of a side file (side_file.h) besides what
// its readers' rule gives for free: entries of records that go are dropped with them, so
// that no later record in the same slot with the same content inherits them, and a renamed
// disk's entries are copied to the records of its new ID before the change commits them.
#pragma once

#include "catalog/records.h"
#include "catalog/side_file.h"

#include <cstdint>
#include <vector>

// Marks deleted every entry tied to one of these file record numbers (rising).
void forget_record_side_entries(SideFile file, const std::vector<uint32_t>& records);
// Appends, for each old record with an entry, a copy of the entry under `new_id` tied to
// the new record of the same place in `to` (the copy of `raws` there), and copies of the
// old disk's own entries too. The old entries stay until the change drops them.
void copy_side_entries(SideFile file, const char* old_id, const char* new_id,
                       const std::vector<uint32_t>& from,
                       const std::vector<std::vector<uint8_t>>& raws,
                       const std::vector<uint32_t>& to);
