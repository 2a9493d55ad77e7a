#include "browse/pending_row_actions.h"

void run_program_from_list() {}

void list_archive_of_entry(const FileListEntry&) {}
