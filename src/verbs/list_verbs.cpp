#include "verbs/list_verbs.h"

#include "browse/list_filter.h"
#include "browse/ordered_lines.h"
#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/cp437_utf8.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int EXIT_NOT_LISTED = 1;
// The longest texts the Find dialogs take.
constexpr size_t DISK_KEYWORD_MAX = 55;
constexpr size_t FILE_PATTERN_MAX = 12;
constexpr size_t FILE_KEYWORD_MAX = 42;

constexpr std::array<TableColumn, 5> DISK_COLUMNS{{
    {"id", 4, false},
    {"capacity_kb", 11, true},
    {"free_bytes", 10, true},
    {"comment", 54, false},
    {"source", 0, false},
}};

constexpr std::array<TableColumn, 6> FILE_COLUMNS{{
    {"disk", 4, false},
    {"name", 12, false},
    {"size", 10, true},
    {"date", 10, false},
    {"comment", 41, false},
    {"folder", 0, false},
}};

// The UTF-8 of every byte of the internal code page, made once for a whole list.
struct Utf8Table {
    std::array<std::string, 256> of_byte;
    Utf8Table() {
        for (int byte = 0; byte < 256; ++byte) {
            of_byte[byte] = internal_to_utf8(std::string(1, static_cast<char>(byte)));
        }
    }
};

// A text field as it lies in a record (it ends at its NUL or before its last byte), in UTF-8.
bool all_ascii(const uint8_t* text, size_t length) {
    constexpr uint64_t TOP_BITS = 0x8080808080808080ULL;
    constexpr size_t WORD = sizeof(uint64_t);
    uint64_t high = 0;
    size_t at = 0;
    for (; at + WORD <= length; at += WORD) {
        uint64_t word = 0;
        std::memcpy(&word, text + at, WORD);
        high |= word;
    }
    for (; at < length; ++at) {
        high |= text[at];
    }
    return (high & TOP_BITS) == 0;
}

// A text field as it lies in a record (it ends at its NUL or before its last byte), in
// UTF-8: where it lies when it is ASCII, else converted into `scratch`.
std::string_view field_text(std::string& scratch, const Utf8Table& utf8, const uint8_t* field,
                            int size) {
    const auto* nul = static_cast<const uint8_t*>(std::memchr(field, 0, size - 1));
    size_t length = nul ? static_cast<size_t>(nul - field) : static_cast<size_t>(size - 1);
    if (all_ascii(field, length)) {
        return {reinterpret_cast<const char*>(field), length};
    }
    scratch.clear();
    for (size_t at = 0; at < length; ++at) {
        scratch += utf8.of_byte[field[at]];
    }
    return scratch;
}

// The most bytes a file row takes: every byte of a field may become three in UTF-8.
size_t file_row_room(TableFormat format) {
    constexpr size_t UTF8_MOST = 3;
    const std::array<size_t, FILE_COLUMNS.size()> most{
        UTF8_MOST * DISK_ID_SIZE,      UTF8_MOST * FILE_NAME_SIZE, DIGITS_MOST, DATE_LENGTH,
        UTF8_MOST * FILE_COMMENT_SIZE, UTF8_MOST * DIR_PATH_SIZE};
    return table_row_room(format, FILE_COLUMNS, most);
}

// The catalogue's form of a filter given on the command line; false (told) when it has none.
bool take_filter(const std::optional<std::string>& given, const char* what, size_t most,
                 std::optional<std::string>& internal) {
    if (!given) {
        return true;
    }
    internal = internal_argument(*given, what, most);
    return internal.has_value();
}

// Hands every matching record of the filter's file, encoded, to `take`.
template <typename Take>
void for_each_match(const ListFilter& filter, Take take) {
    MatchScan scan;
    open_match_scan(scan, filter, 0);
    const uint8_t* found[MATCH_BATCH_SIZE];
    while (uint32_t count = next_matches(scan, found)) {
        for (uint32_t i = 0; i < count; ++i) {
            take(found[i]);
        }
    }
    record_file_close(scan.file);
}

} // namespace

// Ends the list: a write that failed is told, a closed pipe has already ended the program.
int finish_list(TableOutput& table) {
    if (!end_table(table)) {
        std::fprintf(stderr, "tamsolin: the list could not be written: %s\n",
                     dos_error_text(table.failure));
        return EXIT_NOT_LISTED;
    }
    return 0;
}

int catalogue_unreadable(const DiskOperationAbandoned& abandoned) {
    std::fprintf(stderr, "tamsolin: the catalogue could not be read: %s\n",
                 failure_text(abandoned).c_str());
    return EXIT_NOT_LISTED;
}

int run_disks_verb(const ListOptions& options) {
    std::optional<std::string> keyword;
    if (!take_filter(options.comment, "the keyword", DISK_KEYWORD_MAX, keyword)) {
        return EXIT_REFUSED;
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    ListFilter filter = keyword ? make_disk_filter(DiskListMode::BY_KEYWORD, keyword->c_str())
                                : make_disk_filter(DiskListMode::ALL, "");
    TableOutput table;
    table.format = options.format;
    table.columns = DISK_COLUMNS;
    try {
        // One pass under the read lock: the list is the catalogue before a change or after it.
        CatalogueReadLock reading;
        std::unordered_map<std::string, std::string> source_of;
        for (DiskSource& source : load_disk_sources()) {
            source_of[source.disk_id] = std::move(source.path);
        }
        Utf8Table utf8;
        std::array<std::string, DISK_COLUMNS.size()> scratch;
        NumberText capacity;
        NumberText free_bytes;
        begin_table(table);
        for_each_match(filter, [&](const uint8_t* raw) {
            DiskRecord record{};
            decode_disk_record(raw, record);
            auto source = source_of.find(record.disk_id);
            std::array<std::string_view, DISK_COLUMNS.size()> cells{
                field_text(scratch[0], utf8, raw + DISK_ID, DISK_ID_SIZE),
                capacity.of(record.capacity_kb),
                free_bytes.of(record.free_bytes),
                field_text(scratch[3], utf8, raw + DISK_COMMENT, DISK_COMMENT_SIZE),
                source == source_of.end() ? std::string_view() : std::string_view(source->second),
            };
            write_table_row(table, cells);
        });
    } catch (const DiskOperationAbandoned& abandoned) {
        end_table(table);
        return catalogue_unreadable(abandoned);
    }
    return finish_list(table);
}

int run_files_verb(const ListOptions& options) {
    std::optional<std::string> pattern;
    std::optional<std::string> keyword;
    std::optional<std::string> disk;
    if (!take_filter(options.name, "the pattern", FILE_PATTERN_MAX, pattern) ||
        !take_filter(options.comment, "the keyword", FILE_KEYWORD_MAX, keyword) ||
        !take_filter(options.disk, "the disk ID", DISK_ID_SIZE - 1, disk)) {
        return EXIT_REFUSED;
    }
    int code = open_verb_session();
    if (code != 0) {
        return code;
    }
    // Every filter given must match; the first one given drives the pass.
    std::vector<ListFilter> filters;
    if (disk) {
        filters.push_back(make_file_filter(FileListMode::OF_DISK, disk->c_str()));
    }
    if (pattern) {
        filters.push_back(make_file_filter(FileListMode::BY_PATTERN, pattern->c_str()));
    }
    if (keyword) {
        filters.push_back(make_file_filter(FileListMode::BY_KEYWORD, keyword->c_str()));
    }
    if (filters.empty()) {
        filters.push_back(make_file_filter(FileListMode::ALL, ""));
    }
    TableOutput table;
    table.format = options.format;
    table.columns = FILE_COLUMNS;
    Utf8Table utf8;
    auto matches = [&](const uint8_t* raw) {
        return std::all_of(filters.begin(), filters.end(),
                           [&](const ListFilter& filter) { return record_matches(filter, raw); });
    };
    // One record's row into `line`; 0 for a record that is not listed. Uses only what stays
    // unchanged meanwhile, so rows are made on several threads.
    auto file_row = [&](const uint8_t* raw, char* line) -> int {
        if (!matches(raw)) {
            return 0;
        }
        std::array<std::string, FILE_COLUMNS.size()> scratch;
        NumberText size;
        DateText date;
        std::array<std::string_view, FILE_COLUMNS.size()> cells{
            field_text(scratch[0], utf8, raw + FILE_DISK_ID, DISK_ID_SIZE),
            field_text(scratch[1], utf8, raw + FILE_NAME, FILE_NAME_SIZE),
            size.of(file_record_size(raw)),
            date.of(file_record_date(raw)),
            field_text(scratch[4], utf8, raw + FILE_COMMENT, FILE_COMMENT_SIZE),
            field_text(scratch[5], utf8, raw + FILE_DIR_PATH, DIR_PATH_SIZE),
        };
        return static_cast<int>(format_table_row(table.format, FILE_COLUMNS, cells, line));
    };
    try {
        CatalogueReadLock reading;
        if (disk && !is_disk_registered(disk->c_str())) {
            std::fprintf(stderr, "tamsolin: the catalogue holds no disk %s\n",
                         options.disk->c_str());
            return EXIT_NOT_LISTED;
        }
        begin_table(table);
        OrderedLines lines(
            FILE_RECORD_SIZE, static_cast<uint32_t>(file_row_room(table.format)), file_row,
            [&](const char* text, uint32_t length) { write_table_text(table, text, length); });
        DosFile file;
        dos_file_open(file, data_paths.files.c_str(), OPEN_READ);
        ordered_lines_from_file(lines, file);
        dos_file_close(file);
    } catch (const DiskOperationAbandoned& abandoned) {
        end_table(table);
        return catalogue_unreadable(abandoned);
    }
    return finish_list(table);
}
