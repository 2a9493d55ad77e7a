// After a deletion from the catalogue: what may go from the diskette as well.
#pragma once

#include "browse/file_rows.h"

// Offers to remove the disk's marker from the diskette.
void offer_marker_removal(const char* disk_id);
// Offers to delete the file from its diskette, and measures the diskette again when it did.
void offer_file_removal_from_diskette(const FileListEntry& entry);
