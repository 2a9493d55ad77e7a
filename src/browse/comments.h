// F5 in the lists: the comment of the disk or file under the cursor, edited and written
// at once to its record.
#pragma once

#include "browse/disk_rows.h"
#include "browse/file_rows.h"
#include "browse/record_edit.h"

// Write the comment into the shown record in place, once its slot is found to hold it.
ShownChange set_disk_comment(const ShownDisk& shown, const char* text);
ShownChange set_file_comment(const ShownFile& shown, const char* text);

// The editor on the row's comment, as long as its field holds (54 and 41 characters); Esc changes
// nothing. The row keeps the new text only once it is in the record; catalogue_changed tells the
// list to read the catalogue again.
ShownChange edit_disk_comment(DiskListEntry& entry);
ShownChange edit_file_comment(FileListEntry& entry);
