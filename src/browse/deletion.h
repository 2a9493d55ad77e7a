// Taking a disk or a file out of the catalogue from a list row. The record stays as a
// free slot (deleted = 1) until the database is optimized.
#pragma once

#include "browse/disk_rows.h"
#include "browse/file_rows.h"
#include "browse/record_edit.h"

// F8 in the disk list after the user said Yes: the disk record, then its file records,
// then the offer to remove the diskette's marker. Written when the disk left the catalogue.
ShownChange delete_disk_entry(const DiskListEntry& entry);
// F8 in the file list: asks first; written when the file left the catalogue, failed when
// the user said No or a disk error was reported.
ShownChange delete_file_entry(const FileListEntry& entry);
