#include "browse/disk_rows.h"

#include "browse/row_loading.h"
#include "formats/formats.h"
#include "tui/screen.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr UiAttr NORMAL_ATTR = UiAttr::DISK_LIST;

// The row from x 1 to x 78: disk | type | free | comment.
constexpr int ROW_WIDTH = 78;

void put_row(int row, const char* text, uint8_t attribute) {
    goto_xy(1, static_cast<int16_t>(row + 3));
    put_text(text, attribute);
}

} // namespace

ListLoad load_disk_entries(DiskListEntry* entries, int capacity, uint32_t start,
                           const ListFilter& filter) {
    return load_rows(entries, capacity, start, filter,
                     [](DiskListEntry& entry, const uint8_t* raw, uint32_t number) {
                         DiskRecord record;
                         decode_disk_record(raw, record);
                         std::memcpy(entry.disk_id, record.disk_id, sizeof entry.disk_id);
                         format_capacity(record.capacity_kb, entry.capacity_text);
                         format_row_number(record.free_bytes, entry.free_text);
                         std::memcpy(entry.comment, record.comment, sizeof entry.comment);
                         // Comment edits and deletions use this number to find the record to
                         // rewrite.
                         entry.record_index = static_cast<int32_t>(number);
                     });
}

ShownDisk shown_record(const DiskListEntry& entry) {
    return {static_cast<uint32_t>(entry.record_index), entry.disk_id};
}

namespace {

void put_disk_columns(int row, const char* disk_id, const char* capacity, const char* free_space,
                      const char* comment, uint8_t attribute) {
    char line[ROW_WIDTH + 1];
    // The widths 4 + 8 + 9 + 54 and three column lines fill the 78 cells. Starting at x 1, the
    // lines fall at x 5, 14 and 24, which must match column_lines in the list's look.
    std::snprintf(line, sizeof line, "%4s%s%-8s%s%9s%s%-54s", disk_id, CH_VERTICAL, capacity,
                  CH_VERTICAL, free_space, CH_VERTICAL, comment);
    put_row(row, line, attribute);
}

} // namespace

void draw_disk_row(const DiskListEntry& entry, int row, uint8_t attribute) {
    put_disk_columns(row, entry.disk_id, entry.capacity_text, entry.free_text, entry.comment,
                     attribute);
}

void draw_blank_disk_row(int row) {
    // Empty strings are padded to full width, so they wipe whatever the row showed before.
    put_disk_columns(row, "", "", "", "", ui_attr(NORMAL_ATTR));
}
