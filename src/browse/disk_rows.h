// The rows of the disk list: loaded from QM_DISKS.DAT as ready text, and drawn.
#pragma once

#include "browse/list_filter.h"
#include "catalog/records.h"

#include <cstdint>

struct DiskListEntry {
    char disk_id[DISK_ID_SIZE];
    char capacity_text[9];
    char free_text[10];
    char comment[DISK_COMMENT_SIZE];
    int32_t record_index;
};

// The result of filling a row buffer: `abandoned` when a disk error cut the pass short,
// in which case the buffer may hold a mix of old and new rows.
struct ListLoad {
    int count;
    bool abandoned;
};

// Fills up to `capacity` rows with the matching records from record `start` on.
ListLoad load_disk_entries(DiskListEntry* entries, int capacity, uint32_t start,
                           const ListFilter& filter);
// Draws the entry on page row `row` (window row row + 3) of the list window.
void draw_disk_row(const DiskListEntry& entry, int row, uint8_t attribute);
// A page row without an entry: blanks with the column lines kept.
void draw_blank_disk_row(int row);
