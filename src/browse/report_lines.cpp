#include "browse/report_lines.h"

#include "formats/formats.h"
#include "platform/base/byte_words.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

int copy_line(char* out, const char* text) {
    std::strcpy(out, text);
    return static_cast<int>(std::strlen(out));
}

// The record lines are put together by hand: a report of a large catalogue has a million
// of them, and a formatted print costs more than reading the record.

char* put_text(char* out, const char* text, size_t length) {
    std::memcpy(out, text, length);
    return out + length;
}

char* put_blanks(char* out, size_t count) {
    std::memset(out, ' ', count);
    return out + count;
}

// Right-aligned in `width` columns, as "%*s" does; longer texts stay whole.
char* put_right(char* out, const char* text, size_t width) {
    size_t length = std::strlen(text);
    return put_text(length < width ? put_blanks(out, width - length) : out, text, length);
}

int end_line(char* line, char* end) {
    end[0] = '\r';
    end[1] = '\n';
    end[2] = 0;
    return static_cast<int>(end + 2 - line);
}

// A disk ID field as it lies in a record (its text four bytes at most) right-aligned in
// five columns; eight bytes are written.
char* put_disk_id_column(char* out, const char* field) {
    constexpr int COLUMNS = 5;
    uint64_t word = load_word(field) & 0xFFFFFFFFu; // the fifth byte on as NULs
    uint64_t marks = zero_bytes(word);
    int length = std::countr_zero(marks) / 8;
    uint64_t text_bytes = (uint64_t{1} << (8 * length)) - 1;
    int shift = 8 * (COLUMNS - length);
    uint64_t column =
        ((word & text_bytes) << shift) | (WORD_LOW_BITS * ' ' & ~(text_bytes << shift));
    std::memcpy(out, &column, WORD_BYTES);
    return out + COLUMNS;
}

// The length of a comment field's text as it lies in a record: up to its NUL, cut before
// the field's last byte. Most comments are empty and end in the first word.
int comment_length(const char* field) {
    constexpr int LIMIT = FILE_COMMENT_SIZE - 1;
    int i = 0;
    for (; i + WORD_BYTES <= LIMIT; i += WORD_BYTES) {
        uint64_t marks = zero_bytes(load_word(field + i));
        if (marks != 0) {
            return i + std::countr_zero(marks) / 8;
        }
    }
    for (; i < LIMIT && field[i] != 0; ++i) {
    }
    return i;
}

} // namespace

void format_report_date(const DosDate& date, char out[12]) {
    std::snprintf(out, 12, "%u-%u-%u", static_cast<unsigned>(date.month) % 100u,
                  static_cast<unsigned>(date.day) % 100u,
                  static_cast<unsigned>(date.year) % 10000u);
}

int disk_report_title(const DosDate& date, char* out) {
    char day[12];
    format_report_date(date, day);
    return std::snprintf(out, REPORT_LINE_SIZE, "\r\nDate:%s\r\n%33sDisk list", day, "");
}

int file_report_title(const DosDate& date, FileListMode mode, const char* key, char* out) {
    char day[12];
    format_report_date(date, day);
    int length = std::snprintf(out, REPORT_LINE_SIZE, "\r\nData:%s\r\n", day);
    char* title = out + length;
    int room = REPORT_LINE_SIZE - length;
    switch (mode) {
    case FileListMode::OF_DISK:
        return length + std::snprintf(title, room, "%28sFiles on disk  %.42s", "", key);
    case FileListMode::BY_PATTERN:
        return length +
               std::snprintf(title, room, "%26sFiles found by a searchpattern %.42s", "", key);
    case FileListMode::BY_KEYWORD:
        return length + std::snprintf(title, room, "%26sFiles found by a keyword %.42s", "", key);
    default:
        return length + std::snprintf(title, room, "%25sAll registered files", "");
    }
}

int disk_report_columns(char* out) {
    return copy_line(out, "\r\n\r\nDisk    Type      Free                           Comment\r\n");
}

int file_report_columns(char* out) {
    return copy_line(out, "\r\n\r\n  Name       Disk    Size     Date       Comment \r\n");
}

int report_rule(char* out) {
    std::memset(out, '=', EQUALS_LINE_LENGTH);
    return EQUALS_LINE_LENGTH + copy_line(out + EQUALS_LINE_LENGTH, "\r\n");
}

int disk_report_line(const DiskRecord& record, char* out) {
    char capacity[9];
    format_capacity(record.capacity_kb, capacity);
    char* at = put_right(out, record.disk_id, 4);
    *at++ = ' ';
    at = put_text(at, capacity, 8);
    // A record stored before free space was capped still leaves the blank before it.
    format_ten_columns(std::min(record.free_bytes, DISK_FREE_BYTES_MAX), at);
    at += 10;
    at = put_blanks(at, 2);
    at = put_text(at, record.comment, std::strlen(record.comment));
    return end_line(out, at);
}

int file_report_line(const uint8_t* raw, char* out) {
    constexpr int NAME_COLUMNS = 12;
    put_display_name(file_record_name(raw), out);
    char* at = put_disk_id_column(out + NAME_COLUMNS, file_record_disk_id(raw));
    format_ten_columns(file_record_size(raw), at);
    at += 10;
    *at++ = ' ';
    format_dos_date(file_record_date(raw), at);
    at = put_blanks(at + 8, 2);
    // The whole field is copied at once; the line ends where its text does.
    const char* comment = file_record_comment(raw);
    std::memcpy(at, comment, FILE_COMMENT_SIZE);
    return end_line(out, at + comment_length(comment));
}
