// Taking a disk or a file out of the catalogue from a list row. The record stays as a
// free slot (deleted = 1) until the database is optimized.
#pragma once

#include "browse/disk_rows.h"
#include "browse/file_rows.h"

#include <cstdint>

// Each runs as one disk operation: a disk error is reported and the list goes on. True when
// the record was marked.
bool mark_disk_record_deleted(uint32_t record_number);
bool mark_file_record_deleted(uint32_t record_number);

// F8 in the disk list after the user said Yes: the disk record, then its file records,
// then the offer to remove the diskette's marker.
void delete_disk_entry(const DiskListEntry& entry);
// F8 in the file list: asks first; true when the file left the catalogue.
bool delete_file_entry(const FileListEntry& entry);
