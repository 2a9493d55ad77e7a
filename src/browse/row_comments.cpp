/*
 * Both functions return at once and leave the row's entry unchanged.
 */
#include "browse/row_comments.h"

void edit_disk_comment(DiskListEntry&) {}

void edit_file_comment(FileListEntry&) {}
