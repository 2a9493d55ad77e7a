// The rows of the file lists: loaded from QM_FILES.DAT as ready text, and drawn.
#pragma once

#include "browse/list_filter.h"
#include "browse/list_rows.h"
#include "catalog/records.h"
#include "catalog/shown_records.h"
#include "tui/screen.h"

#include <cstdint>

struct FileListEntry {
    char disk_id[DISK_ID_SIZE];
    char name[FILE_NAME_SIZE];
    char display_name[13];
    char size_text[10];
    char date_text[9];
    char comment[FILE_COMMENT_SIZE];
    char dir_path[DIR_PATH_SIZE];
    // Catalogues can hold more records than a 16-bit number reaches.
    int32_t record_index;
    // For a member of an indexed archive, the archive's name (in dir_path); empty for a file.
    char archive[FILE_NAME_SIZE];
};

// A row that stands for an archive member, which has no record of its own to change.
inline bool is_member_row(const FileListEntry& entry) {
    return entry.archive[0] != 0;
}

ListLoad load_file_entries(FileListEntry* entries, int capacity, uint32_t start,
                           const ListFilter& filter);
ShownFile shown_record(const FileListEntry& entry);
void draw_file_row(const FileListEntry& entry, int row, uint8_t attribute);
void draw_blank_file_row(int row);

template <>
struct ListRowTraits<FileListEntry> {
    static constexpr UiAttr NORMAL = UiAttr::FILE_LIST;
    static constexpr UiAttr CURSOR = UiAttr::FILE_LIST_CURSOR;
    static constexpr bool SEARCH_BACK_TO_START = false;
    static constexpr auto load = load_file_entries;
    static constexpr auto draw = draw_file_row;
    // Shown when a reload leaves no row, before the list closes.
    static constexpr const char* EMPTY_MESSAGE = "Database is empty.";
    static constexpr auto draw_blank = draw_blank_file_row;
};
