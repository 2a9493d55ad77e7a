// Which archive format a file is, told by its name as the catalogue stores it.
#pragma once

#include "archive_headers/archive_entry.h"

// The format for a file name as the catalogue stores it (upper case); false when the name
// is no archive's. DATA.A01 is an ARJ continuation volume; DATA.A00 and FOO.ARC are none.
bool archive_format_of(const char* name, ArchiveFormat& format);
