// F5 in the lists: the comment of the disk or file under the cursor, edited and written
// at once to its record.
#pragma once

#include "browse/disk_rows.h"
#include "browse/file_rows.h"

#include <cstdint>

// Write the comment into record n in place; false after a reported disk error.
bool set_disk_comment(uint32_t record_number, const char* text);
bool set_file_comment(uint32_t record_number, const char* text);

// The editor on the row's comment, as long as its field holds (54 and 41 characters); Esc changes
// nothing. The row keeps the new text only once it is in the record.
void edit_disk_comment(DiskListEntry& entry);
void edit_file_comment(FileListEntry& entry);
