// Rows of a list written to standard output as aligned text columns, CSV (RFC 4180, a
// header row) or JSON (one object a line). Rows stream out as they come, through one
// buffer, so a long list starts at once and a closed pipe ends it at once.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

enum class TableFormat { TEXT, CSV, JSON };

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
    std::string row;     // a CSV row while it is put together
    bool failed = false; // the stream refused a write
};

// Starts the table: the header row of text and CSV.
void begin_table(TableOutput& table);
// One row, a UTF-8 text for each column (a number in decimal digits).
void write_table_row(TableOutput& table, std::span<const std::string_view> cells);
// Writes out what the buffer holds. False when the stream refused it.
bool end_table(TableOutput& table);
