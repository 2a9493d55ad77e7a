// Keys of the lists whose work lives elsewhere. Those of parts still to come do nothing
// yet; the list already calls them at the right moment.
#pragma once

#include "browse/disk_rows.h"
#include "browse/file_rows.h"

// F5: edits the row's comment in place and writes it to the record.
void edit_disk_comment(DiskListEntry& entry);
void edit_file_comment(FileListEntry& entry);
// ENTER in a file list: the archive listing of the file.
void list_archive_of_entry(const FileListEntry& entry);
// After a disk left the catalogue: offers to remove its marker from the diskette.
void offer_marker_removal(const char* disk_id);
// After a file left the catalogue: offers to delete it from its diskette, and measures
// the diskette again when it did.
void offer_file_removal_from_diskette(const FileListEntry& entry);
