#include "browse/list_filter.h"

#include "browse/match.h"
#include "catalog/archive_index.h"
#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "catalog/shown_records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "tui/disk_operation.h"

#include <algorithm>
#include <cstring>

namespace {

// Backward passes read forward through blocks of this many records (64 KB), so that
// stepping back costs one read per block, not one per record.
constexpr uint32_t BACKWARD_BLOCK = RECORD_FILE_BUFFER_SIZE / FILE_RECORD_SIZE;

const char* path_of(RecordKind kind) {
    return kind == RecordKind::DISKS ? data_paths.disks.c_str() : data_paths.files.c_str();
}

// Byte for byte: the case of a stored disk ID counts. The ID's text ends at its NUL or
// after four bytes.
bool same_disk_id(const char* id, const MatchKey& key) {
    constexpr int ID_LIMIT = DISK_ID_SIZE - 1;
    // A key of more than four bytes fits no ID, and testing that first keeps memcmp inside the
    // field.
    if (key.length > ID_LIMIT || std::memcmp(id, key.text, static_cast<size_t>(key.length)) != 0) {
        return false;
    }
    // A shorter key must end where the ID ends: "AB" matches "AB" but not "ABC".
    return key.length == ID_LIMIT || id[key.length] == 0;
}

// The tests, one per kind of list. Each is a type of its own, so that a loop over the
// records built around one (with_record_test) has it inline.
constexpr auto disk_in_use = [](const uint8_t* raw, const MatchKey&) {
    return !disk_record_deleted(raw);
};
constexpr auto disk_by_keyword = [](const uint8_t* raw, const MatchKey& key) {
    return !disk_record_deleted(raw) &&
           text_contains(disk_record_comment(raw), DISK_COMMENT_SIZE - 1, key);
};
constexpr auto file_in_use = [](const uint8_t* raw, const MatchKey&) {
    return !file_record_deleted(raw);
};
constexpr auto file_of_disk = [](const uint8_t* raw, const MatchKey& key) {
    return !file_record_deleted(raw) && same_disk_id(file_record_disk_id(raw), key);
};
constexpr auto file_by_pattern = [](const uint8_t* raw, const MatchKey& key) {
    return !file_record_deleted(raw) &&
           name_matches(file_record_name(raw), FILE_NAME_SIZE - 1, key);
};
// Most comments are empty; they fail here, without the call.
constexpr auto file_by_keyword = [](const uint8_t* raw, const MatchKey& key) {
    const char* comment = file_record_comment(raw);
    // An empty key still goes to text_contains when the comment is empty.
    return !file_record_deleted(raw) && (comment[0] != 0 || key.length == 0) &&
           text_contains(comment, FILE_COMMENT_SIZE - 1, key);
};

// Calls `use` with the filter's test, chosen once for a whole pass.
template <typename Use>
auto with_record_test(const ListFilter& filter, Use use) {
    if (filter.kind == RecordKind::DISKS) {
        return filter.disk_mode == DiskListMode::BY_KEYWORD ? use(disk_by_keyword)
                                                            : use(disk_in_use);
    }
    switch (filter.file_mode) {
    case FileListMode::OF_DISK:
        return use(file_of_disk);
    case FileListMode::BY_PATTERN:
        return use(file_by_pattern);
    case FileListMode::BY_KEYWORD:
        return use(file_by_keyword);
    default:
        return use(file_in_use);
    }
}

// Reads the members the pattern takes anew when the catalogue has changed since they were
// read (or never was), numbered after the file records as they now are.
void refresh_members(const ListFilter& filter) {
    MemberRows& rows = *filter.members;
    uint64_t changes = noted_change_count();
    RecordFile files;
    record_file_open(files, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    uint32_t base = record_file_count(files);
    record_file_close(files);
    if (rows.read && rows.changes == changes && rows.base == base) {
        return;
    }
    rows = MemberRows{};
    rows.base = base;
    rows.changes = changes;
    rows.read = true;
    std::array<uint8_t, FILE_RECORD_SIZE> stand_in{};
    for_each_indexed_archive(
        [](const uint8_t*) { return true; },
        [&](const uint8_t* archive, const ArchiveContents& contents) {
            for (const IndexedMember& member : contents.members) {
                member_file_record(archive, member_view(member), stand_in.data());
                if (file_by_pattern(stand_in.data(), filter.key)) {
                    rows.records.push_back(stand_in);
                    rows.archives.emplace_back(record_text(archive + FILE_NAME, FILE_NAME_SIZE));
                }
            }
        });
}

// The members before record number n down to `lowest`, all of which match: how many.
uint32_t members_below(const ListFilter& filter, uint32_t n, uint32_t lowest) {
    if (!filter.members || n <= filter.members->base) {
        return 0;
    }
    return n - std::max(filter.members->base, lowest);
}

} // namespace

ListFilter make_pattern_filter_with_members(const char* pattern) {
    ListFilter filter = make_file_filter(FileListMode::BY_PATTERN, pattern);
    filter.members = std::make_shared<MemberRows>();
    return filter;
}

const char* member_archive_of(const ListFilter& filter, uint32_t number) {
    if (!filter.members || number < filter.members->base ||
        number - filter.members->base >= filter.members->archives.size()) {
        return nullptr;
    }
    return filter.members->archives[number - filter.members->base].c_str();
}

uint32_t count_list_slots(const ListFilter& filter) {
    uint32_t slots = count_records(filter.kind);
    if (filter.members && filter.members->base == slots) {
        slots += static_cast<uint32_t>(filter.members->records.size());
    }
    return slots;
}

ListFilter make_disk_filter(DiskListMode mode, const char* keyword) {
    return {.kind = RecordKind::DISKS, .disk_mode = mode, .key = make_match_key(keyword)};
}

ListFilter make_file_filter(FileListMode mode, const char* key) {
    return {.kind = RecordKind::FILES, .file_mode = mode, .key = make_match_key(key)};
}

uint32_t record_size_of(RecordKind kind) {
    return kind == RecordKind::DISKS ? DISK_RECORD_SIZE : FILE_RECORD_SIZE;
}

bool record_matches(const ListFilter& filter, const uint8_t* raw) {
    return with_record_test(filter, [&](auto test) { return test(raw, filter.key); });
}

void open_match_scan(MatchScan& scan, const ListFilter& filter, uint32_t start) {
    if (filter.members) {
        refresh_members(filter);
    }
    scan.filter = &filter;
    record_file_open(scan.file, path_of(filter.kind), OPEN_READ, record_size_of(filter.kind));
    record_file_seek_record(scan.file, start);
    scan.next_number = start;
    scan.block = nullptr;
    scan.block_left = 0;
}

namespace {

// After the file's last record, the members the filter offers, one by one.
const uint8_t* next_member(MatchScan& scan, uint32_t& record_number) {
    const ListFilter& filter = *scan.filter;
    if (!filter.members || scan.next_number < filter.members->base) {
        return nullptr;
    }
    uint32_t k = scan.next_number - filter.members->base;
    if (k >= filter.members->records.size()) {
        return nullptr;
    }
    record_number = scan.next_number++;
    return filter.members->records[k].data();
}

} // namespace

const uint8_t* next_match(MatchScan& scan, uint32_t& record_number) {
    const MatchKey& key = scan.filter->key;
    const uint32_t size = scan.file.record_size;
    return with_record_test(*scan.filter, [&](auto test) -> const uint8_t* {
        for (;;) {
            // Kept in locals: the tests read bytes, which the compiler must assume may be
            // the scan's own fields.
            const uint8_t* first = scan.block;
            uint32_t count = scan.block_left;
            for (uint32_t i = 0; i < count; ++i) {
                const uint8_t* raw = first + static_cast<size_t>(i) * size;
                if (test(raw, key)) {
                    scan.block = raw + size;
                    scan.block_left = count - i - 1;
                    record_number = scan.next_number + i;
                    scan.next_number += i + 1;
                    return raw;
                }
            }
            scan.next_number += count;
            scan.block_left = record_file_next_block(scan.file, scan.block);
            if (scan.block_left == 0) {
                return next_member(scan, record_number);
            }
        }
    });
}

uint32_t next_matches(MatchScan& scan, const uint8_t* found[MATCH_BATCH_SIZE]) {
    const MatchKey& key = scan.filter->key;
    const uint32_t size = scan.file.record_size;
    return with_record_test(*scan.filter, [&](auto test) -> uint32_t {
        for (;;) {
            uint32_t count = 0;
            const uint8_t* raw = scan.block;
            for (uint32_t left = scan.block_left; left > 0; --left, raw += size) {
                // Written for every record but kept only when count moves on, which saves a
                // branch; a miss is overwritten by the next record. found needs room for all
                // records of a block.
                found[count] = raw;
                count += test(raw, key) ? 1 : 0;
            }
            // The block is used up as a whole, so next_number stands behind the batch; the numbers
            // of its records are not handed out.
            scan.next_number += scan.block_left;
            scan.block_left = 0;
            if (count > 0) {
                return count;
            }
            scan.block_left = record_file_next_block(scan.file, scan.block);
            if (scan.block_left == 0) {
                return 0;
            }
        }
    });
}

PreviousMatch find_previous_match(const ListFilter& filter, uint32_t n, int wanted,
                                  uint32_t lowest) {
    if (n <= lowest) {
        return {false, n};
    }
    // The members after the files: each one a match.
    auto members = static_cast<int>(members_below(filter, n, lowest));
    if (members >= wanted) {
        return {true, n - static_cast<uint32_t>(wanted)};
    }
    if (members > 0) {
        uint32_t first_member = n - static_cast<uint32_t>(members);
        PreviousMatch below = find_previous_match(filter, first_member, wanted - members, lowest);
        return {true, below.found ? below.record : first_member};
    }
    PreviousMatch found{false, n};
    run_disk_operation([&] {
        RecordFile file;
        record_file_open(file, path_of(filter.kind), OPEN_READ, record_size_of(filter.kind));
        bool matched[BACKWARD_BLOCK];
        int counted = 0;
        uint32_t looked_at = n;
        uint32_t block_end = n;
        while (counted < wanted && block_end > lowest) {
            uint32_t block_start =
                block_end - lowest > BACKWARD_BLOCK ? block_end - BACKWARD_BLOCK : lowest;
            record_file_seek_record(file, block_start);
            for (uint32_t i = block_start; i < block_end; ++i) {
                const uint8_t* raw = record_file_next(file);
                if (!raw) {
                    report_disk_error(); // the file shrank under the list
                }
                matched[i - block_start] = record_matches(filter, raw);
            }
            for (uint32_t i = block_end; i > block_start && counted < wanted; --i) {
                looked_at = i - 1;
                counted += matched[looked_at - block_start] ? 1 : 0;
            }
            block_end = block_start;
        }
        record_file_close(file);
        found = {counted > 0, looked_at};
    });
    return found;
}

uint32_t count_records(RecordKind kind) {
    // Stays 0 when the operation fails. No test is applied, so deleted records count too.
    uint32_t count = 0;
    run_disk_operation([&] {
        RecordFile file;
        record_file_open(file, path_of(kind), OPEN_READ, record_size_of(kind));
        count = record_file_count(file);
        record_file_close(file);
    });
    return count;
}
