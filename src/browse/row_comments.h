// F5 in the lists: edits the row's comment in place and writes it to the record.
#pragma once

#include "browse/disk_rows.h"
#include "browse/file_rows.h"

void edit_disk_comment(DiskListEntry& entry);
void edit_file_comment(FileListEntry& entry);
