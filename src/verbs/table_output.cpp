#include "verbs/table_output.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace {

// Written out whenever the buffer passes this, so memory stays small whatever the list.
constexpr size_t FLUSH_SIZE = 65536;
// The exit status a shell shows for a program ended by a closed pipe (128 + SIGPIPE).
constexpr int CLOSED_PIPE_STATUS = 141;

void append_padded(std::string& out, std::string_view cell, int width, bool right_aligned) {
    // Every byte of our texts is one column except the continuation bytes of UTF-8.
    int columns = 0;
    for (char c : cell) {
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    int padding = width > columns ? width - columns : 0;
    if (right_aligned) {
        out.append(static_cast<size_t>(padding), ' ');
    }
    out += cell;
    if (!right_aligned) {
        out.append(static_cast<size_t>(padding), ' ');
    }
}

void append_text_row(TableOutput& table, std::span<const std::string_view> cells) {
    for (size_t column = 0; column < cells.size(); ++column) {
        const TableColumn& shape = table.columns[column];
        bool last = column + 1 == cells.size();
        if (column > 0) {
            table.buffer += ' ';
        }
        append_padded(table.buffer, cells[column], last && !shape.number ? 0 : shape.width,
                      shape.number);
    }
    // Padding is kept inside the line only.
    while (!table.buffer.empty() && table.buffer.back() == ' ') {
        table.buffer.pop_back();
    }
    table.buffer += '\n';
}

void append_csv_row(TableOutput& table, std::span<const std::string_view> cells) {
    for (size_t column = 0; column < cells.size(); ++column) {
        if (column > 0) {
            table.buffer += ',';
        }
        std::string_view cell = cells[column];
        if (cell.find_first_of(",\"\r\n") == std::string_view::npos) {
            table.buffer += cell;
            continue;
        }
        table.buffer += '"';
        for (char c : cell) {
            table.buffer += c;
            if (c == '"') {
                table.buffer += '"';
            }
        }
        table.buffer += '"';
    }
    table.buffer += "\r\n";
}

void append_json_row(TableOutput& table, std::span<const std::string_view> cells) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (size_t column = 0; column < cells.size(); ++column) {
        const TableColumn& shape = table.columns[column];
        std::string_view cell = cells[column];
        if (shape.number) {
            row[shape.name] = std::strtoull(std::string(cell).c_str(), nullptr, 10);
        } else {
            row[shape.name] = std::string(cell);
        }
    }
    // A host path need not be UTF-8; its stray bytes become U+FFFD rather than stop the list.
    table.buffer += row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    table.buffer += '\n';
}

void end_if_reader_gone() {
    if (errno == EPIPE) {
        // The end a pipe's writer meets when its reader has gone, told by no message.
        std::_Exit(CLOSED_PIPE_STATUS);
    }
}

void flush(TableOutput& table) {
    size_t written = std::fwrite(table.buffer.data(), 1, table.buffer.size(), table.stream);
    if (written != table.buffer.size()) {
        end_if_reader_gone();
        table.failed = true;
    }
    table.buffer.clear();
}

} // namespace

void begin_table(TableOutput& table) {
    table.buffer.reserve(FLUSH_SIZE * 2);
    if (table.format == TableFormat::JSON) {
        return;
    }
    std::vector<std::string_view> cells;
    for (const TableColumn& column : table.columns) {
        cells.emplace_back(column.name);
    }
    if (table.format == TableFormat::TEXT) {
        append_text_row(table, cells);
    } else {
        append_csv_row(table, cells);
    }
}

void write_table_row(TableOutput& table, std::span<const std::string_view> cells) {
    switch (table.format) {
    case TableFormat::TEXT:
        append_text_row(table, cells);
        break;
    case TableFormat::CSV:
        append_csv_row(table, cells);
        break;
    case TableFormat::JSON:
        append_json_row(table, cells);
        break;
    }
    if (table.buffer.size() >= FLUSH_SIZE) {
        flush(table);
    }
}

bool end_table(TableOutput& table) {
    flush(table);
    if (std::fflush(table.stream) != 0) {
        end_if_reader_gone();
        table.failed = true;
    }
    return !table.failed;
}
