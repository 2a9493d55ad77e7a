/*
 * Opens the archive listing for a row's file, found by folder, name and disk ID.
 */
#include "browse/archive_of_entry.h"

#include "archive/archive_listing.h"

void list_archive_of_entry(const FileListEntry& entry) {
    open_archive_listing(entry.dir_path, entry.name, entry.disk_id);
}
