#include "browse/archive_of_entry.h"

void list_archive_of_entry(const FileListEntry&) {}
