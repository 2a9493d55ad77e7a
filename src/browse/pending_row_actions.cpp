/*
 * Opens the archive listing for a file row, handing over the row's directory path, name and disk
 * ID.
 */
#include "browse/pending_row_actions.h"

#include "archive/archive_listing.h"

void edit_disk_comment(DiskListEntry&) {}

void edit_file_comment(FileListEntry&) {}

void list_archive_of_entry(const FileListEntry& entry) {
    open_archive_listing(entry.dir_path, entry.name, entry.disk_id);
}

void offer_marker_removal(const char*) {}

void offer_file_removal_from_diskette(const FileListEntry&) {}
