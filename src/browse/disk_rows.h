// The rows of the disk list: loaded from QM_DISKS.DAT as ready text, and drawn.
#pragma once

#include "browse/list_filter.h"
#include "browse/list_rows.h"
#include "catalog/records.h"
#include "catalog/shown_records.h"
#include "tui/screen.h"

#include <cstdint>

struct DiskListEntry {
    char disk_id[DISK_ID_SIZE];
    char capacity_text[9];
    char free_text[10];
    char comment[DISK_COMMENT_SIZE];
    int32_t record_index;
};

// Fills up to `capacity` rows with the matching records from record `start` on.
ListLoad load_disk_entries(DiskListEntry* entries, int capacity, uint32_t start,
                           const ListFilter& filter);
// The record the row shows, as the row names it.
ShownDisk shown_record(const DiskListEntry& entry);
// Draws the entry on page row `row` (window row row + 3) of the list window.
void draw_disk_row(const DiskListEntry& entry, int row, uint8_t attribute);
// A page row without an entry: blanks with the column lines kept.
void draw_blank_disk_row(int row);

template <>
struct ListRowTraits<DiskListEntry> {
    static constexpr UiAttr NORMAL = UiAttr::DISK_LIST;
    static constexpr UiAttr CURSOR = UiAttr::DISK_LIST_CURSOR;
    // A disk's record moves to the first free slot when the disk is measured again, which
    // may lie before the first disk the list found; the disk file is small enough to be
    // searched back to its start.
    static constexpr bool SEARCH_BACK_TO_START = true;
    static constexpr auto load = load_disk_entries;
    static constexpr auto draw = draw_disk_row;
    // Shown when a reload leaves no row, before the list closes.
    static constexpr const char* EMPTY_MESSAGE = "Database is empty !";
    static constexpr auto draw_blank = draw_blank_disk_row;
};
