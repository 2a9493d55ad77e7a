// ENTER on a file in a file list: the member list of that file when it is an archive, read
// from its diskette in the current drive and shown in a scrolling window.
#pragma once

#include "archive_headers/archive_format.h"

// Shows "This is not an archive file !" for a name without an archive format.
void open_archive_listing(const char* dir_path, const char* name, const char* disk_id);
// Asks for the diskette, checks its marker and the file, reads the members and shows them.
// Every outcome is shown to the user; nothing on the diskette is written.
void show_archive_listing(const char* dir_path, const char* name, const char* disk_id,
                          ArchiveFormat format);
