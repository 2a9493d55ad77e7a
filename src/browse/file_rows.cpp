#include "browse/file_rows.h"

#include "browse/row_loading.h"
#include "formats/formats.h"
#include "tui/screen.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr UiAttr NORMAL_ATTR = UiAttr::FILE_LIST;
// The Comment column of a member's row: the archive it lies in and the archive's folder,
// cut to the column.
constexpr const char* MEMBER_COMMENT_LEAD = "in archive ";

// The row from x 1 to x 78: name | disk | size | date | comment.
constexpr int ROW_WIDTH = 78;

void put_row(int row, const char* text, uint8_t attribute) {
    goto_xy(1, static_cast<int16_t>(row + 3));
    put_text(text, attribute);
}

} // namespace

ListLoad load_file_entries(FileListEntry* entries, int capacity, uint32_t start,
                           const ListFilter& filter) {
    return load_rows(entries, capacity, start, filter,
                     [&](FileListEntry& entry, const uint8_t* raw, uint32_t number) {
                         FileRecord record;
                         decode_file_record(raw, record);
                         std::memcpy(entry.disk_id, record.disk_id, sizeof entry.disk_id);
                         std::memcpy(entry.name, record.name, sizeof entry.name);
                         format_display_name(record.name, entry.display_name);
                         format_row_number(record.size, entry.size_text);
                         format_dos_date(record.date, entry.date_text);
                         std::memcpy(entry.comment, record.comment, sizeof entry.comment);
                         std::memcpy(entry.dir_path, record.dir_path, sizeof entry.dir_path);
                         entry.record_index = static_cast<int32_t>(number);
                         entry.archive[0] = 0;
                         if (const char* archive = member_archive_of(filter, number)) {
                             // The list has no folder column: the comment says where it lies.
                             copy_text_field(entry.archive, archive, FILE_NAME_SIZE);
                             std::string where = std::string(MEMBER_COMMENT_LEAD) + archive + ", " +
                                                 record.dir_path;
                             copy_text_field(entry.comment, where.c_str(), FILE_COMMENT_SIZE);
                         }
                     });
}

ShownFile shown_record(const FileListEntry& entry) {
    return {static_cast<uint32_t>(entry.record_index), entry.disk_id, entry.dir_path, entry.name};
}

namespace {

void put_file_columns(int row, const char* name, const char* disk_id, const char* size,
                      const char* date, const char* comment, uint8_t attribute) {
    char line[ROW_WIDTH + 1];
    // Widths 12, 4, 9, 8 and 41 plus four separators make ROW_WIDTH. The padding wipes what an
    // earlier row left there, and snprintf cuts what runs past the buffer.
    std::snprintf(line, sizeof line, "%-12s%s%4s%s%9s%s%-8s%s%-41s", name, CH_VERTICAL, disk_id,
                  CH_VERTICAL, size, CH_VERTICAL, date, CH_VERTICAL, comment);
    put_row(row, line, attribute);
}

} // namespace

void draw_file_row(const FileListEntry& entry, int row, uint8_t attribute) {
    put_file_columns(row, entry.display_name, entry.disk_id, entry.size_text, entry.date_text,
                     entry.comment, attribute);
}

void draw_blank_file_row(int row) {
    put_file_columns(row, "", "", "", "", "", ui_attr(NORMAL_ATTR));
}
