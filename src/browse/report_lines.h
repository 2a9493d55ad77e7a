// The text of the disk report and the file report, line by line, with CR LF line ends.
// Each builder writes a NUL-terminated line into `out` and returns its length.
#pragma once

#include "browse/list_filter.h"
#include "catalog/records.h"
#include "platform/terminal/clock.h"

// Room for the longest line: a file report title with a 42-character key.
constexpr int REPORT_LINE_SIZE = 160;

constexpr int EQUALS_LINE_LENGTH = 79;

// Month, day and four-digit year without leading zeros: 4-9-1991.
void format_report_date(const DosDate& date, char out[12]);

// The date and title line; no line end follows it, the next line begins with its own.
int disk_report_title(const DosDate& date, char* out);
int file_report_title(const DosDate& date, FileListMode mode, const char* key, char* out);
// The column titles, after an empty line.
int disk_report_columns(char* out);
int file_report_columns(char* out);
// 79 "=" and the line end.
int report_rule(char* out);
// One record, before translation to the printer's code page.
int disk_report_line(const DiskRecord& record, char* out);
// A file record as it lies in the file, not decoded.
int file_report_line(const uint8_t* raw, char* out);
