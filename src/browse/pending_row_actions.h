// Keys of the lists whose work lives elsewhere. Those of parts still to come do nothing
// yet; the list already calls them at the right moment.
#pragma once

#include "browse/file_rows.h"

// F3: the program menu's Execute.
void run_program_from_list();
// ENTER in a file list: the archive listing of the file.
void list_archive_of_entry(const FileListEntry& entry);
