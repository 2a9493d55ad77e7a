// Enter in a file list: the archive listing of the row's file.
#pragma once

#include "browse/file_rows.h"

void list_archive_of_entry(const FileListEntry& entry);
