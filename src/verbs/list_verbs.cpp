#include "verbs/list_verbs.h"

#include "browse/list_filter.h"
#include "browse/name_search.h"
#include "browse/ordered_lines.h"
#include "catalog/archive_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/long_names.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/side_file.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/cp437_utf8.h"
#include "verbs/member_rows.h"
#include "verbs/sorted_rows.h"
#include "verbs/verb_arguments.h"
#include "verbs/verb_session.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr int EXIT_NOT_LISTED = 1;
// The longest texts the Find dialogs take.
constexpr size_t DISK_KEYWORD_MAX = 55;
constexpr size_t FILE_PATTERN_MAX = 12;
constexpr size_t FILE_KEYWORD_MAX = 42;

constexpr std::array<TableColumn, 7> DISK_COLUMNS{{
    {"id", 4, false},
    {"capacity_kb", 11, true},
    {"free_bytes", 10, true},
    {"comment", 54, false},
    {"source", 24, false},
    {"label", 11, false},
    {"serial", 0, false},
}};

constexpr std::array<TableColumn, 10> FILE_COLUMNS{{
    {"disk", 4, false},
    {"name", 12, false},
    {"size", 10, true},
    {"date", 10, false},
    {"comment", 41, false},
    {"folder", 24, false},
    {"long_name", 24, false},
    {"time", 8, false},
    {"attributes", 10, false},
    {"path", 0, false},
}};
// The longest long name (255 UTF-16 units, each at most three bytes of UTF-8) and the most of
// a folder's long path that a row shows.
constexpr size_t LONG_NAME_MOST = 765;
constexpr size_t LONG_FOLDER_MOST = 510;
constexpr size_t TIME_LENGTH = 8;
constexpr size_t ATTRIBUTES_LENGTH = 4;
constexpr size_t SERIAL_LENGTH = 9;
// With the members of archives: the archive a member lies in, empty for a plain file.
constexpr size_t ARCHIVE_COLUMN = FILE_COLUMNS.size();
constexpr std::array<TableColumn, FILE_COLUMNS.size() + 1> FILE_ARCHIVE_COLUMNS = [] {
    std::array<TableColumn, FILE_COLUMNS.size() + 1> columns{};
    std::copy(FILE_COLUMNS.begin(), FILE_COLUMNS.end(), columns.begin());
    columns[FILE_COLUMNS.size() - 1].width = 24;
    columns[ARCHIVE_COLUMN] = {"archive", 0, false};
    return columns;
}();

// The UTF-8 of every byte of the internal code page, made once for a whole list.
struct Utf8Table {
    std::array<std::string, 256> of_byte;
    Utf8Table() {
        for (int byte = 0; byte < 256; ++byte) {
            of_byte[byte] = internal_to_utf8(std::string(1, static_cast<char>(byte)));
        }
    }
};

// A text field as it lies in a record (it ends at its NUL or before its last byte), in
// UTF-8: where it lies when it is ASCII, else converted into `scratch`. The NUL and any
// byte beyond ASCII are looked for in one pass, eight bytes at a time.
std::string_view field_text(std::string& scratch, const Utf8Table& utf8, const uint8_t* field,
                            int size) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t ONES = 0x0101010101010101ULL;
    constexpr uint64_t TOP_BITS = 0x8080808080808080ULL;
    constexpr size_t WORD = sizeof(uint64_t);
    constexpr int BYTE_BITS = 8;
    const auto most = static_cast<size_t>(size - 1);
    size_t length = most;
    uint64_t high = 0;
    size_t at = 0;
    for (; at + WORD <= most; at += WORD) {
        uint64_t word = 0;
        std::memcpy(&word, field + at, WORD);
        // The lowest byte marked is the first zero byte.
        if (uint64_t zero = (word - ONES) & ~word & TOP_BITS; zero != 0) {
            auto before = static_cast<size_t>(std::countr_zero(zero)) / BYTE_BITS;
            length = at + before;
            high |= before == 0 ? 0 : word & (~uint64_t{0} >> (BYTE_BITS * (WORD - before)));
            at = most;
            break;
        }
        high |= word;
    }
    for (; at < most; ++at) {
        if (field[at] == 0) {
            length = at;
            break;
        }
        high |= field[at];
    }
    if ((high & TOP_BITS) == 0) {
        return {reinterpret_cast<const char*>(field), length};
    }
    scratch.clear();
    for (size_t i = 0; i < length; ++i) {
        scratch += utf8.of_byte[field[i]];
    }
    return scratch;
}

// Every byte of a field in the internal code page may become three in UTF-8.
constexpr size_t UTF8_MOST = 3;

// The most bytes a disk row takes, given the longest source path and volume label.
size_t disk_row_room(TableFormat format, size_t longest_path, size_t longest_label) {
    const std::array<size_t, DISK_COLUMNS.size()> most{UTF8_MOST * DISK_ID_SIZE,
                                                       DIGITS_MOST,
                                                       DIGITS_MOST,
                                                       UTF8_MOST * DISK_COMMENT_SIZE,
                                                       longest_path,
                                                       UTF8_MOST * longest_label,
                                                       SERIAL_LENGTH};
    return table_row_room(format, DISK_COLUMNS, most);
}

// The most bytes a file row takes.
size_t file_row_room(TableFormat format, std::span<const TableColumn> columns) {
    const std::array<size_t, FILE_ARCHIVE_COLUMNS.size()> most{
        UTF8_MOST * DISK_ID_SIZE,
        UTF8_MOST * FILE_NAME_SIZE,
        DIGITS_MOST,
        DATE_LENGTH,
        UTF8_MOST * FILE_COMMENT_SIZE,
        UTF8_MOST * DIR_PATH_SIZE,
        LONG_NAME_MOST,
        TIME_LENGTH,
        ATTRIBUTES_LENGTH,
        std::max(LONG_FOLDER_MOST, UTF8_MOST * DIR_PATH_SIZE) +
            std::max(LONG_NAME_MOST, UTF8_MOST * FILE_NAME_SIZE),
        0}; // a file's archive column is empty
    return table_row_room(format, columns, std::span(most).first(columns.size()));
}

// At most `most` bytes of a UTF-8 text, cut before a character that would not fit whole.
std::string_view utf8_prefix(std::string_view text, size_t most) {
    if (text.size() <= most) {
        return text;
    }
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut);
}

// A volume serial number as DOS shows it: XXXX-XXXX.
std::string serial_text(uint32_t serial) {
    char text[SERIAL_LENGTH + 1];
    std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFF);
    return text;
}

// The most bytes a sort key takes before a row: a whole path as the path column has it.
constexpr size_t FRAMED_KEY_ROOM = row_frame_lead({}) + LONG_FOLDER_MOST + LONG_NAME_MOST;

// The key that puts the file in the order asked for; equal keys keep the catalogue's order.
// `name` is the long name when there is one, `path` the whole path as shown.
std::string file_sort_key(FileOrder order, const uint8_t* raw, std::string_view name,
                          std::string_view path, uint16_t time) {
    constexpr int BYTE_BITS = 8;
    auto big_endian = [](uint64_t value, int bytes) {
        std::string key(static_cast<size_t>(bytes), '\0');
        for (int i = bytes - 1; i >= 0; --i, value >>= BYTE_BITS) {
            key[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
        }
        return key;
    };
    switch (order) {
    case FileOrder::NAME:
        return fold_case(name);
    case FileOrder::PATH:
        return fold_case(path);
    case FileOrder::SIZE:
        return big_endian(file_record_size(raw), sizeof(uint64_t));
    case FileOrder::DATE:
        return big_endian((uint32_t{file_record_date(raw)} << 16) | time, sizeof(uint32_t));
    case FileOrder::DISK:
        return std::string(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE)) + '\0';
    case FileOrder::CATALOGUE:
        break;
    }
    return {};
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

// The members that a pass over the records found, from several threads at once: for each
// archive with a matching member or a note, its record's number, the note's line for
// standard error and its members' rows, formatted. Few, so a lock serves each share of
// them; the records of one chunk of the pass go to one share, and the pass's threads, each
// on a chunk of its own, seldom wait for each other. A share keeps its findings' texts in one
// piece, so that letting them go after the list costs next to nothing.
struct ArchiveFinding {
    uint32_t number;
    size_t at; // in its share's texts: the note, then the rows
    size_t note_length;
    size_t rows_length;
};
struct FoundShare {
    std::mutex lock;
    std::vector<ArchiveFinding> findings;
    std::string texts;
};
constexpr uint32_t FOUND_SHARES = 16;
struct FoundMembers {
    std::array<FoundShare, FOUND_SHARES> shares;
};

// The row of a member, as a file's with its archive's path last, appended to `rows`.
void append_member_row(std::string& rows, const TableOutput& table, const uint8_t* archive,
                       const IndexedMemberView& member) {
    std::string disk = member_text(record_text(archive + FILE_DISK_ID, DISK_ID_SIZE));
    std::string name = member_text(member.path);
    std::string folder = member_text(record_text(archive + FILE_DIR_PATH, DIR_PATH_SIZE));
    std::string archive_path = member_text(archive_path_of(archive));
    // The whole path runs through the archive: "\GAMES\DOOM.ZIP\DATA\DOOM.WAD".
    std::string path = archive_path + "\\" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    std::string time = time_text(member.time);
    NumberText size;
    DateText date;
    std::array<std::string_view, FILE_ARCHIVE_COLUMNS.size()> cells{disk,
                                                                    name,
                                                                    size.of(member.normal_size),
                                                                    date.of(member.date),
                                                                    {},
                                                                    folder,
                                                                    {},
                                                                    time,
                                                                    {},
                                                                    path,
                                                                    archive_path};
    std::array<size_t, FILE_ARCHIVE_COLUMNS.size()> sizes;
    std::transform(cells.begin(), cells.end(), sizes.begin(),
                   [](std::string_view cell) { return cell.size(); });
    size_t at = rows.size();
    rows.resize(at + table_row_room(table.format, table.columns, sizes));
    rows.resize(at + format_table_row(table.format, table.columns, cells, rows.data() + at));
}

// Notes the archive of record `number` when it has an index entry with a note or with
// members that `matches` takes; runs on the pass's threads. A member whose name alone does
// not pass `query` is passed by before its record is made.
void find_members(FoundMembers& found, const TableOutput& table, const SideIndex& members,
                  uint32_t number, const uint8_t* raw, const FileQuery& query,
                  const std::function<bool(const uint8_t* member)>& matches) {
    std::string joined;
    std::optional<SideEntryView> entry = side_entry_of(members, number, raw, joined);
    if (!entry) {
        return;
    }
    // Each member is matched as the file record standing for it. What the walk needs is
    // reached through one reference, so that handing it on takes no memory of its own.
    struct Walk {
        const TableOutput& table;
        const uint8_t* archive;
        const FileQuery& query;
        const std::function<bool(const uint8_t* member)>& matches;
        std::string rows;
        uint8_t name[FILE_NAME_SIZE];
        uint8_t stand_in[FILE_RECORD_SIZE];
    } walk{table, raw, query, matches, {}, {}, {}};
    ArchiveNote note = ArchiveNote::READ;
    // An entry that does not decode is damage: its archive is as one without an index, the
    // rows made of it before the damage was found dropped.
    bool decoded =
        walk_archive_contents(entry->payload, note, [&walk](const IndexedMemberView& member) {
            if (!file_query_source_may_pass(walk.query, member.path)) {
                return;
            }
            member_name_field(member.path, walk.name);
            if (!file_query_name_may_pass(walk.query, walk.name)) {
                return;
            }
            member_file_record(walk.archive, member, walk.stand_in);
            if (walk.matches(walk.stand_in)) {
                append_member_row(walk.rows, walk.table, walk.archive, member);
            }
        });
    if (!decoded) {
        return;
    }
    std::string note_line = archive_note_line(raw, note);
    if (note_line.empty() && walk.rows.empty()) {
        return;
    }
    FoundShare& share = found.shares[number / LINE_CHUNK_RECORDS % FOUND_SHARES];
    std::lock_guard<std::mutex> held(share.lock);
    share.findings.push_back({number, share.texts.size(), note_line.size(), walk.rows.size()});
    share.texts += note_line;
    share.texts += walk.rows;
}

// The members found, after the files in the catalogue's order, each archive's note told on
// standard error before its rows.
void write_found_members(TableOutput& table, const FoundMembers& found) {
    struct Placed {
        const ArchiveFinding* finding;
        const char* texts;
    };
    std::vector<Placed> all;
    for (const FoundShare& share : found.shares) {
        for (const ArchiveFinding& finding : share.findings) {
            all.push_back({&finding, share.texts.data()});
        }
    }
    std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) {
        return a.finding->number < b.finding->number;
    });
    for (const auto& [finding, texts] : all) {
        std::fwrite(texts + finding->at, 1, finding->note_length, stderr);
        write_table_text(table, texts + finding->at + finding->note_length, finding->rows_length);
    }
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
        SourcePaths sources = load_source_paths();
        std::unordered_map<std::string, VolumeIdentity> volumes = load_volumes();
        Utf8Table utf8;
        // One record's row into `line`, 0 for one not listed; on several threads at once.
        auto disk_row = [&](const uint8_t* raw, uint32_t number, char* line) -> int {
            if (!record_matches(filter, raw)) {
                return 0;
            }
            // The sources mostly come in the order of the disks: the line after the one found
            // for the record before, and at the start of a chunk the line of the record's
            // number, is tried first.
            thread_local uint32_t last_number = UINT32_MAX;
            thread_local size_t next_line = 0;
            size_t hint = number == last_number + 1 ? next_line : number;
            DiskRecord record{};
            decode_disk_record(raw, record);
            thread_local std::array<std::string, DISK_COLUMNS.size()> scratch;
            std::string_view label;
            std::string_view serial;
            if (!volumes.empty()) {
                auto volume = volumes.find(to_upper_ascii(std::string(record.disk_id)));
                if (volume != volumes.end()) {
                    scratch[5] = internal_to_utf8(volume->second.label);
                    scratch[6] =
                        volume->second.has_serial ? serial_text(volume->second.serial) : "";
                    label = scratch[5];
                    serial = scratch[6];
                }
            }
            NumberText capacity;
            NumberText free_bytes;
            std::array<std::string_view, DISK_COLUMNS.size()> cells{
                field_text(scratch[0], utf8, raw + DISK_ID, DISK_ID_SIZE),
                capacity.of(record.capacity_kb),
                free_bytes.of(record.free_bytes),
                field_text(scratch[3], utf8, raw + DISK_COMMENT, DISK_COMMENT_SIZE),
                source_path_of(sources, record.disk_id, hint),
                label,
                serial,
            };
            last_number = number;
            next_line = hint;
            return static_cast<int>(format_table_row(table.format, table.columns, cells, line));
        };
        begin_table(table);
        size_t longest_label = 0;
        for (const auto& [id, volume] : volumes) {
            longest_label = std::max(longest_label, volume.label.size());
        }
        auto room =
            static_cast<uint32_t>(disk_row_room(table.format, sources.longest_path, longest_label));
        OrderedLines lines(
            DISK_RECORD_SIZE, room, disk_row,
            [&](const char* text, uint32_t length) { write_table_text(table, text, length); });
        DosFile file;
        dos_file_open(file, data_paths.disks.c_str(), OPEN_READ);
        ordered_lines_from_file(lines, file);
        dos_file_close(file);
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
    if (options.name && dos_pattern_ignores_characters(*options.name)) {
        std::fprintf(stderr,
                     "tamsolin files: --name '%s' looks at nothing after a \"*\" in the name "
                     "or in the extension (the Find files rule); --glob '%s' matches it "
                     "anywhere\n",
                     options.name->c_str(), options.name->c_str());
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
    table.columns = options.in_archives ? std::span<const TableColumn>(FILE_ARCHIVE_COLUMNS)
                                        : std::span<const TableColumn>(FILE_COLUMNS);
    Utf8Table utf8;
    const bool sorted = options.order != FileOrder::CATALOGUE;
    const bool searched = !file_query_is_empty(options.query);
    SideIndex names;
    bool names_kept = false; // with no entries, no record has details
    // With the members: the archives are met in the same pass, only the disk filter, when
    // given, picking them, and their members matched there too. A member is matched as a
    // file record made of it: no long name, no attributes.
    SideIndex members;
    FoundMembers found;
    // Made once: it is handed on for every record.
    const std::function<bool(const uint8_t*)> member_matches = [&](const uint8_t* raw) {
        return std::all_of(filters.begin(), filters.end(),
                           [&](const ListFilter& filter) { return record_matches(filter, raw); }) &&
               (!searched ||
                file_query_passes(options.query, FileFacts{raw, {}, {}, std::nullopt}));
    };
    // One record's row into `line`; 0 for a record that is not listed. Uses only what stays
    // unchanged meanwhile, so rows are made on several threads. A sorted list frames each
    // row with its sort key.
    auto file_row = [&](const uint8_t* raw, uint32_t number, char* line) -> int {
        if (options.in_archives && !file_record_deleted(raw) &&
            (!disk || record_matches(filters.front(), raw))) {
            find_members(found, table, members, number, raw, options.query, member_matches);
        }
        bool listed = std::all_of(filters.begin(), filters.end(), [&](const ListFilter& filter) {
            return record_matches(filter, raw);
        });
        if (!listed) {
            return 0;
        }
        std::string joined;
        FileDetailsView details =
            names_kept ? file_details_of(names, number, raw, joined) : FileDetailsView{};
        if (searched &&
            !file_query_passes(options.query,
                               FileFacts{raw, details.long_name, details.long_folder,
                                         details.known ? std::optional<uint8_t>(details.attributes)
                                                       : std::nullopt})) {
            return 0;
        }
        // Kept from row to row on each thread, so that a row seldom allocates.
        thread_local std::array<std::string, FILE_COLUMNS.size()> scratch;
        NumberText size;
        DateText date;
        std::string_view name = field_text(scratch[1], utf8, raw + FILE_NAME, FILE_NAME_SIZE);
        std::string_view folder = field_text(scratch[5], utf8, raw + FILE_DIR_PATH, DIR_PATH_SIZE);
        std::string_view long_name = utf8_prefix(details.long_name, LONG_NAME_MOST);
        std::string_view long_folder = utf8_prefix(details.long_folder, LONG_FOLDER_MOST);
        std::string& path = scratch[9];
        path.assign(long_folder.empty() ? folder : long_folder);
        path.append(long_name.empty() ? name : long_name);
        std::string_view time;
        std::string_view attributes;
        if (details.known) {
            scratch[7] = time_text(details.time);
            scratch[8] = attributes_text(details.attributes);
            time = scratch[7];
            attributes = scratch[8];
        }
        // Each cell set once: an array initialised whole would first be cleared.
        std::array<std::string_view, FILE_ARCHIVE_COLUMNS.size()> cells;
        cells[0] = field_text(scratch[0], utf8, raw + FILE_DISK_ID, DISK_ID_SIZE);
        cells[1] = name;
        cells[2] = size.of(file_record_size(raw));
        cells[3] = date.of(file_record_date(raw));
        cells[4] = field_text(scratch[4], utf8, raw + FILE_COMMENT, FILE_COMMENT_SIZE);
        cells[5] = folder;
        cells[6] = long_name;
        cells[7] = time;
        cells[8] = attributes;
        cells[9] = path;
        cells[10] = {};
        std::span<const std::string_view> shown = std::span(cells).first(table.columns.size());
        if (!sorted) {
            return static_cast<int>(format_table_row(table.format, table.columns, shown, line));
        }
        std::string key = file_sort_key(options.order, raw, long_name.empty() ? name : long_name,
                                        path, details.known ? details.time : 0);
        size_t row_length =
            format_table_row(table.format, table.columns, shown, line + row_frame_lead(key));
        return static_cast<int>(frame_row(line, key, row_length));
    };
    RowSort sort;
    sort.order = options.order == FileOrder::DISK ? KeyOrder::DISK_IDS : KeyOrder::BYTES;
    auto take_text = [&](const char* text, uint32_t length) {
        if (!sorted) {
            write_table_text(table, text, length);
            return;
        }
        row_sort_add_framed(sort, text, length);
    };
    try {
        CatalogueReadLock reading;
        if (disk && !is_disk_registered(disk->c_str())) {
            std::fprintf(stderr, "tamsolin: the catalogue holds no disk %s\n",
                         options.disk->c_str());
            return EXIT_NOT_LISTED;
        }
        names = load_names_index();
        names_kept = !side_index_empty(names);
        if (options.in_archives) {
            members = load_members_index();
        }
        begin_table(table);
        uint32_t room = static_cast<uint32_t>(file_row_room(table.format, table.columns)) +
                        (sorted ? static_cast<uint32_t>(FRAMED_KEY_ROOM) : 0);
        OrderedLines lines(FILE_RECORD_SIZE, room, file_row, take_text);
        MappedRecords records = map_record_file(data_paths.files.c_str(), FILE_RECORD_SIZE);
        ordered_lines_from_memory(lines, records.bytes.get(), records.count);
        if (options.in_archives) {
            write_found_members(table, found);
        }
    } catch (const DiskOperationAbandoned& abandoned) {
        end_table(table);
        return catalogue_unreadable(abandoned);
    }
    // The catalogue is read whole and let go; the sorted rows come out of the sort alone.
    row_sort_finish(sort,
                    [&](std::string_view row) { write_table_text(table, row.data(), row.size()); });
    return finish_list(table);
}
