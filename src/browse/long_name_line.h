// The long name of the file under a file list's cursor, on the key-help line: while the
// cursor stands on a file that has one, row 24 shows the file's folder and name in long
// names instead of the keys; on any other row the key help is there as ever, so a list of
// files without long names looks exactly as it always has.
#pragma once

#include "browse/file_rows.h"
#include "catalog/names_lookup.h"

#include <cstdint>
#include <string>

struct LongNameLine {
    NamesLookup names;
    const char* key_help = nullptr;
    uint8_t highlight_attr = 0;
    uint8_t normal_attr = 0;
    bool showing = false; // row 24 holds `shown`, not the key help
    std::string shown;
};

// The text of the line for a file's details: " " and the path, its start cut off behind "..."
// when it is too long for the row; empty for a file without a long name.
std::string long_name_line_text(const FileDetails& details, const char* dir_path);
// Shows on row 24 what the row under the cursor calls for, writing only when that changes.
// `change_count` is the list's: the side file is learnt again when it differs.
void show_long_name_line(LongNameLine& line, const FileListEntry& row, uint64_t change_count);
