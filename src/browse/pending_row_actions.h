// Keys of the file lists whose work lives in another subsystem.
#pragma once

#include "browse/file_rows.h"

// ENTER in a file list: the archive listing of the file.
void list_archive_of_entry(const FileListEntry& entry);
