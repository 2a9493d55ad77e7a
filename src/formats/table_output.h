// Rows of a list written to standard output as aligned text columns, CSV (RFC 4180's
// quoting, a header row, lines ending in LF) or JSON (one object a line). Rows stream out
// as they come, through one buffer, so a long list starts at once and a closed pipe ends
// it at once.
#pragma once

#include "platform/disk/medium/dos_types.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

enum class TableFormat { TEXT, CSV, JSON };

// Each format's name on the command line, and what the help says of it beside the name.
struct TableFormatName {
    const char* name;
    TableFormat format;
    const char* note;
};
constexpr std::array<TableFormatName, 3> TABLE_FORMAT_NAMES = {{
    {"text", TableFormat::TEXT, "aligned columns, the default"},
    {"csv", TableFormat::CSV, nullptr},
    {"json", TableFormat::JSON, nullptr},
}};

struct TableColumn {
    const char* name; // the text and CSV header, the JSON key
    int width;        // text columns: at least this wide; the last column is not padded
    bool number;      // right-aligned in text, unquoted in JSON
};

struct TableOutput {
    TableFormat format = TableFormat::TEXT;
    std::span<const TableColumn> columns;
    std::FILE* stream = stdout;
    std::string buffer; // its first `used` bytes wait to be written
    size_t used = 0;
    DosError failure = DOS_OK; // why the stream refused a write, when it did
};

// The most bytes a row takes in the format, given the byte length of each cell.
size_t table_row_room(TableFormat format, std::span<const TableColumn> columns,
                      std::span<const size_t> cell_sizes);
// Writes one row into `out`, which has table_row_room bytes, and returns its length. Uses
// nothing but its arguments, so rows may be made on several threads at once.
size_t format_table_row(TableFormat format, std::span<const TableColumn> columns,
                        std::span<const std::string_view> cells, char* out);

// Starts the table: the header row of text and CSV.
void begin_table(TableOutput& table);
// One row, a UTF-8 text for each column (a number in decimal digits).
void write_table_row(TableOutput& table, std::span<const std::string_view> cells);
// Rows made elsewhere (on other threads), in order: text as format_table_row made it.
void write_table_text(TableOutput& table, const char* text, size_t length);
// Writes out what the buffer holds. False when the stream refused it.
bool end_table(TableOutput& table);

constexpr size_t DIGITS_MOST = 20; // of a 64-bit number
constexpr size_t DATE_LENGTH = 10; // YYYY-MM-DD

// Decimal digits in a place of the caller's.
struct NumberText {
    char digits[DIGITS_MOST];
    std::string_view of(uint64_t value) {
        char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        return {digits, static_cast<size_t>(end - digits)};
    }
};

// A DOS date as YYYY-MM-DD, its fields as they are (a month of 0 stays 00).
struct DateText {
    static constexpr int DOS_YEAR_BASE = 1980;
    char text[DATE_LENGTH];
    std::string_view of(uint16_t date) {
        int year = DOS_YEAR_BASE + (date >> 9);
        int month = (date >> 5) & 0x0F;
        int day = date & 0x1F;
        const int digits[] = {year / 1000, year / 100 % 10, year / 10 % 10, year % 10,
                              month / 10,  month % 10,      day / 10,       day % 10};
        constexpr int PLACES[] = {0, 1, 2, 3, 5, 6, 8, 9};
        for (int i = 0; i < 8; ++i) {
            text[PLACES[i]] = static_cast<char>('0' + digits[i]);
        }
        text[4] = text[7] = '-';
        return {text, sizeof text};
    }
};
