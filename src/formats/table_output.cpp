#include "formats/table_output.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Written out whenever the buffer passes this, so memory stays small whatever the list.
constexpr size_t FLUSH_SIZE = 65536;
constexpr size_t BUFFER_SIZE = FLUSH_SIZE * 2;
// The exit status a shell shows for a program ended by a closed pipe (128 + SIGPIPE).
constexpr int CLOSED_PIPE_STATUS = 141;
// The most bytes JSON makes of one byte of text (a control character as \u00XX).
constexpr size_t JSON_ESCAPE_MOST = 6;
// Quotes, separators and the line's end around a cell, in any format.
constexpr size_t CELL_FRAME_MOST = 8;

// Word-at-a-time tests of eight bytes of text at once.
constexpr uint64_t ONES = 0x0101010101010101ULL;
constexpr uint64_t TOP_BITS = 0x8080808080808080ULL;
// Not zero when a byte of the word is zero (exact as to whether any is).
constexpr uint64_t has_zero_byte(uint64_t word) {
    return (word - ONES) & ~word & TOP_BITS;
}
constexpr uint64_t has_byte(uint64_t word, char c) {
    return has_zero_byte(word ^ (ONES * static_cast<unsigned char>(c)));
}

// A cell's bytes at `out`, in a few fixed-size copies the compiler makes inline: most cells
// are short, and a library call for each would cost more than the copy.
char* put_text(std::string_view text, char* out) {
    constexpr size_t WORD = sizeof(uint64_t);
    constexpr size_t HALF = WORD / 2;
    const char* in = text.data();
    size_t length = text.size();
    if (length >= WORD) {
        for (size_t at = 0; at + WORD < length; at += WORD) {
            std::memcpy(out + at, in + at, WORD);
        }
        std::memcpy(out + length - WORD, in + length - WORD, WORD);
    } else if (length >= HALF) {
        std::memcpy(out, in, HALF);
        std::memcpy(out + length - HALF, in + length - HALF, HALF);
    } else {
        for (size_t at = 0; at < length; ++at) {
            out[at] = in[at];
        }
    }
    return out + length;
}

// `count` blanks at `out`, eight at a time, without a library call for a few.
char* put_blanks(size_t count, char* out) {
    constexpr uint64_t BLANKS = ONES * ' ';
    constexpr size_t WORD = sizeof(uint64_t);
    for (; count >= WORD; count -= WORD, out += WORD) {
        std::memcpy(out, &BLANKS, WORD);
    }
    for (; count > 0; --count) {
        *out++ = ' ';
    }
    return out;
}

// After a write the stream refused: a closed pipe ends the program, anything else is kept
// to be told.
void note_failed_write(TableOutput& table) {
    if (errno == EPIPE) {
        // The end a pipe's writer meets when its reader has gone, told by no message.
        std::_Exit(CLOSED_PIPE_STATUS);
    }
    table.failure = dos_error_of_errno(errno);
}

void flush(TableOutput& table) {
    size_t written = std::fwrite(table.buffer.data(), 1, table.used, table.stream);
    if (written != table.used) {
        note_failed_write(table);
    }
    table.used = 0;
}

// Room for `count` more bytes at the end of what the buffer holds, written out first when
// it would not fit; the caller moves `used` past what it wrote.
char* room(TableOutput& table, size_t count) {
    if (table.used + count > table.buffer.size()) {
        flush(table);
        if (count > table.buffer.size()) {
            table.buffer.resize(count);
        }
    }
    return table.buffer.data() + table.used;
}

// The columns a UTF-8 text takes: one a character, our texts holding no wide ones.
int columns_of(std::string_view cell) {
    // Most texts are ASCII, seen eight bytes at a time; only the others are counted.
    constexpr size_t WORD = sizeof(uint64_t);
    size_t at = 0;
    for (; at + WORD <= cell.size(); at += WORD) {
        uint64_t word = 0;
        std::memcpy(&word, cell.data() + at, WORD);
        if (word & TOP_BITS) {
            break;
        }
    }
    int continuations = 0;
    for (; at < cell.size(); ++at) {
        continuations += (static_cast<unsigned char>(cell[at]) & 0xC0) == 0x80 ? 1 : 0;
    }
    return static_cast<int>(cell.size()) - continuations;
}

char* text_row(std::span<const TableColumn> columns, std::span<const std::string_view> cells,
               char* out) {
    char* line_start = out;
    for (size_t column = 0; column < cells.size(); ++column) {
        const TableColumn& shape = columns[column];
        std::string_view cell = cells[column];
        bool last = column + 1 == cells.size();
        int width = last && !shape.number ? 0 : shape.width;
        size_t padding = static_cast<size_t>(std::max(width - columns_of(cell), 0));
        if (column > 0) {
            *out++ = ' ';
        }
        if (shape.number) {
            out = put_blanks(padding, out);
        }
        out = put_text(cell, out);
        if (!shape.number) {
            out = put_blanks(padding, out);
        }
    }
    // Padding is kept inside the line only.
    while (out > line_start && out[-1] == ' ') {
        --out;
    }
    *out++ = '\n';
    return out;
}

bool csv_special(char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// A comma, a quote or a line break, looked for eight bytes at a time.
bool needs_quotes(std::string_view cell) {
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= cell.size(); at += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, cell.data() + at, sizeof word);
        if ((has_byte(word, ',') | has_byte(word, '"') | has_byte(word, '\r') |
             has_byte(word, '\n')) != 0) {
            return true;
        }
    }
    return std::any_of(cell.begin() + static_cast<ptrdiff_t>(at), cell.end(), csv_special);
}

char* csv_row(std::span<const std::string_view> cells, char* out) {
    for (size_t column = 0; column < cells.size(); ++column) {
        if (column > 0) {
            *out++ = ',';
        }
        std::string_view cell = cells[column];
        if (!needs_quotes(cell)) {
            out = put_text(cell, out);
            continue;
        }
        *out++ = '"';
        for (char c : cell) {
            *out++ = c;
            if (c == '"') {
                *out++ = '"';
            }
        }
        *out++ = '"';
    }
    // LF, not RFC 4180's CRLF: shell tools take a line as it ends there.
    *out++ = '\n';
    return out;
}

// True for text JSON takes as it is: ASCII without control characters, quotes or
// backslashes. Seen eight bytes at a time, as nearly every text is such.
bool plain_json_text(std::string_view text) {
    auto has_special_byte = [](uint64_t word) {
        return (word & TOP_BITS) | ((word - ONES * 0x20) & ~word & TOP_BITS) | has_byte(word, '"') |
               has_byte(word, '\\');
    };
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= text.size(); at += sizeof(uint64_t)) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        if (has_special_byte(word) != 0) {
            return false;
        }
    }
    // The last few bytes one by one, blanks beyond them, which need nothing.
    uint64_t word = ONES * ' ';
    for (size_t shift = 0; at < text.size(); ++at, shift += 8) {
        word ^= (uint64_t{static_cast<unsigned char>(text[at])} ^ ' ') << shift;
    }
    return has_special_byte(word) == 0;
}

// Text with bytes beyond ASCII, kept out of the common path. A host path need not be UTF-8;
// its stray bytes become U+FFFD rather than stop the list.
[[gnu::noinline]] char* json_string_not_ascii(std::string_view text, char* out) {
    std::string quoted = nlohmann::json(std::string(text))
                             .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return std::copy(quoted.begin(), quoted.end(), out);
}

// A JSON string as nlohmann-json writes it: `"`, `\` and the control characters escaped,
// the short forms where JSON has them.
char* json_string(std::string_view text, char* out) {
    if (plain_json_text(text)) {
        *out++ = '"';
        out = put_text(text, out);
        *out++ = '"';
        return out;
    }
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; })) {
        return json_string_not_ascii(text, out);
    }
    constexpr char HEX[] = "0123456789abcdef";
    *out++ = '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && c != '"' && c != '\\') {
            *out++ = c;
            continue;
        }
        *out++ = '\\';
        switch (c) {
        case '"':
        case '\\':
            *out++ = c;
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\f':
            *out++ = 'f';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        default:
            out = std::copy_n("u00", 3, out);
            *out++ = HEX[byte >> 4];
            *out++ = HEX[byte & 0x0F];
        }
    }
    *out++ = '"';
    return out;
}

// Digits that JSON writes the same: no leading zero, too few to overflow.
bool written_as_json(std::string_view number) {
    constexpr size_t SAFE_DIGITS = 19;
    return !number.empty() && number.size() <= SAFE_DIGITS &&
           (number[0] != '0' || number.size() == 1) &&
           std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One object a line, keys in the columns' order, numbers as numbers.
char* json_row(std::span<const TableColumn> columns, std::span<const std::string_view> cells,
               char* out) {
    *out++ = '{';
    for (size_t column = 0; column < cells.size(); ++column) {
        const TableColumn& shape = columns[column];
        std::string_view cell = cells[column];
        if (column > 0) {
            *out++ = ',';
        }
        // The columns' names are the program's own, plain ASCII words.
        *out++ = '"';
        out = put_text(shape.name, out);
        *out++ = '"';
        *out++ = ':';
        if (shape.number && written_as_json(cell)) {
            out = put_text(cell, out);
        } else if (shape.number) {
            // As strtoull reads it: the leading digits, the largest value beyond.
            uint64_t value = 0;
            if (std::from_chars(cell.data(), cell.data() + cell.size(), value).ec ==
                std::errc::result_out_of_range) {
                value = UINT64_MAX;
            }
            out = std::to_chars(out, out + DIGITS_MOST, value).ptr;
        } else {
            out = json_string(cell, out);
        }
    }
    *out++ = '}';
    *out++ = '\n';
    return out;
}

} // namespace

size_t table_row_room(TableFormat format, std::span<const TableColumn> columns,
                      std::span<const size_t> cell_sizes) {
    // CSV doubles a quote at most; JSON turns a byte into U+FFFD (3 bytes) or an escape (6).
    size_t per_byte = format == TableFormat::JSON ? JSON_ESCAPE_MOST : 2;
    size_t most = CELL_FRAME_MOST;
    for (size_t column = 0; column < cell_sizes.size(); ++column) {
        most += per_byte * cell_sizes[column] + static_cast<size_t>(columns[column].width) +
                std::strlen(columns[column].name) + CELL_FRAME_MOST;
    }
    return most;
}

size_t format_table_row(TableFormat format, std::span<const TableColumn> columns,
                        std::span<const std::string_view> cells, char* out) {
    char* end = out;
    switch (format) {
    case TableFormat::TEXT:
        end = text_row(columns, cells, out);
        break;
    case TableFormat::CSV:
        end = csv_row(cells, out);
        break;
    case TableFormat::JSON:
        end = json_row(columns, cells, out);
        break;
    }
    return static_cast<size_t>(end - out);
}

void begin_table(TableOutput& table) {
    table.buffer.resize(BUFFER_SIZE);
    table.used = 0;
    if (table.format == TableFormat::JSON) {
        return;
    }
    std::vector<std::string_view> cells;
    for (const TableColumn& column : table.columns) {
        cells.emplace_back(column.name);
    }
    write_table_row(table, cells);
}

void write_table_row(TableOutput& table, std::span<const std::string_view> cells) {
    std::vector<size_t> sizes;
    for (std::string_view cell : cells) {
        sizes.push_back(cell.size());
    }
    char* out = room(table, table_row_room(table.format, table.columns, sizes));
    table.used += format_table_row(table.format, table.columns, cells, out);
    if (table.used >= FLUSH_SIZE) {
        flush(table);
    }
}

void write_table_text(TableOutput& table, const char* text, size_t length) {
    // A long text, as a chunk of rows made elsewhere is, goes out as it lies.
    if (length >= FLUSH_SIZE) {
        flush(table);
        if (std::fwrite(text, 1, length, table.stream) != length) {
            note_failed_write(table);
        }
        return;
    }
    std::copy(text, text + length, room(table, length));
    table.used += length;
    if (table.used >= FLUSH_SIZE) {
        flush(table);
    }
}

bool end_table(TableOutput& table) {
    flush(table);
    if (std::fflush(table.stream) != 0) {
        note_failed_write(table);
    }
    return table.failure == DOS_OK;
}
