// Text forms shared by the lists, the reports and the archive listing.
#pragma once

#include <cstdint>

// Eight characters ending in "kB" or "MB": 360 gives "  360 kB", 1440 " 1.44 MB".
void format_capacity(uint16_t capacity_kb, char out[9]);
// Twelve columns, lower case, the extension from column 8: COMMAND.COM gives
// "command .com"; a name without extension ends after column 7 ("readme  "). Returns the
// length.
int format_display_name(const char* name, char out[13]);
// The same twelve columns, without the NUL, from a name field as it lies in a record (13
// bytes, the text cut before the last).
int put_display_name(const char* field, char out[12]);
// A DOS packed date as month-day-year, two digits each ("04-09-91"); nothing is validated.
void format_dos_date(uint16_t date, char out[9]);
// Decimal, right-aligned in ten columns, no NUL: every 32-bit value fits.
void format_ten_columns(uint32_t value, char out[10]);
// A size or a free space for a list column: decimal, at most nine digits (larger values,
// which only host volumes have, show as 999999999).
void format_row_number(uint32_t value, char out[10]);
