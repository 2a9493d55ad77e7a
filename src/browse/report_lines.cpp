#include "browse/report_lines.h"

#include "browse/formats.h"

#include <cstdio>
#include <cstring>

namespace {

int copy_line(char* out, const char* text) {
    std::strcpy(out, text);
    return static_cast<int>(std::strlen(out));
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
    case FILES_OF_DISK:
        return length + std::snprintf(title, room, "%28sFiles on disk  %.42s", "", key);
    case FILES_BY_PATTERN:
        return length +
               std::snprintf(title, room, "%26sFiles found by a searchpattern %.42s", "", key);
    case FILES_BY_KEYWORD:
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
    return std::snprintf(out, REPORT_LINE_SIZE, "%4s %s%10u  %s\r\n", record.disk_id, capacity,
                         static_cast<unsigned>(record.free_bytes), record.comment);
}

int file_report_line(const FileRecord& record, char* out) {
    char name[13];
    char date[9];
    format_display_name(record.name, name);
    format_dos_date(record.date, date);
    return std::snprintf(out, REPORT_LINE_SIZE, "%-12s%5s%10u %s  %s\r\n", name, record.disk_id,
                         static_cast<unsigned>(record.size), date, record.comment);
}
