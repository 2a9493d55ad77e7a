#include "browse/list_filter.h"

#include "browse/match.h"
#include "catalog/records.h"
#include "frame/disk_error.h"
#include "frame/program.h"
#include "platform/dos_files.h"
#include "tui/dialogs.h"

#include <cstring>

namespace {

// Backward passes read forward through blocks of this many records (64 KB), so that
// stepping back costs one read per block, not one per record.
constexpr uint32_t BACKWARD_BLOCK = RECORD_FILE_BUFFER_SIZE / FILE_RECORD_SIZE;

const char* path_of(RecordKind kind) {
    return kind == DISK_RECORDS ? disks_path : files_path;
}

ListFilter make_filter(RecordKind kind, int16_t mode, const char* key) {
    ListFilter filter{kind, mode, {}};
    copy_text_field(filter.key, key, LIST_KEY_SIZE);
    to_upper_ascii(filter.key);
    return filter;
}

bool disk_matches(const ListFilter& filter, const uint8_t* raw) {
    DiskRecord record;
    decode_disk_record(raw, record);
    if (record.deleted != 0) {
        return false;
    }
    return filter.mode != DISKS_BY_KEYWORD || comment_contains(record.comment, filter.key);
}

bool file_matches(const ListFilter& filter, const uint8_t* raw) {
    FileRecord record;
    decode_file_record(raw, record);
    if (record.deleted != 0) {
        return false;
    }
    switch (filter.mode) {
    case FILES_OF_DISK:
        return std::strcmp(record.disk_id, filter.key) == 0; // byte for byte: case counts
    case FILES_BY_PATTERN:
        return name_matches_pattern(record.name, filter.key);
    case FILES_BY_KEYWORD:
        return comment_contains(record.comment, filter.key);
    default:
        return true;
    }
}

} // namespace

ListFilter make_disk_filter(DiskListMode mode, const char* keyword) {
    return make_filter(DISK_RECORDS, mode, keyword);
}

ListFilter make_file_filter(FileListMode mode, const char* key) {
    return make_filter(FILE_RECORDS, mode, key);
}

uint32_t record_size_of(RecordKind kind) {
    return kind == DISK_RECORDS ? DISK_RECORD_SIZE : FILE_RECORD_SIZE;
}

bool record_matches(const ListFilter& filter, const uint8_t* raw) {
    return filter.kind == DISK_RECORDS ? disk_matches(filter, raw) : file_matches(filter, raw);
}

void open_match_scan(MatchScan& scan, const ListFilter& filter, uint32_t start) {
    scan.filter = &filter;
    record_file_open(scan.file, path_of(filter.kind), OPEN_READ, record_size_of(filter.kind));
    record_file_seek_record(scan.file, start);
}

bool next_match(MatchScan& scan, uint8_t* raw, uint32_t& record_number) {
    for (;;) {
        uint32_t number = record_file_record_number(scan.file);
        if (!record_file_read(scan.file, raw)) {
            return false;
        }
        if (record_matches(*scan.filter, raw)) {
            record_number = number;
            return true;
        }
    }
}

PreviousMatch find_previous_match(const ListFilter& filter, uint32_t n, int wanted,
                                  uint32_t lowest) {
    if (n <= lowest) {
        return {false, n};
    }
    set_status(1);
    try {
        DiskRecoveryPoint armed;
        RecordFile file;
        record_file_open(file, path_of(filter.kind), OPEN_READ, record_size_of(filter.kind));
        uint8_t raw[FILE_RECORD_SIZE];
        bool matched[BACKWARD_BLOCK];
        int counted = 0;
        uint32_t looked_at = n;
        uint32_t block_end = n;
        while (counted < wanted && block_end > lowest) {
            uint32_t block_start =
                block_end - lowest > BACKWARD_BLOCK ? block_end - BACKWARD_BLOCK : lowest;
            record_file_seek_record(file, block_start);
            for (uint32_t i = block_start; i < block_end; ++i) {
                if (!record_file_read(file, raw)) {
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
        set_status(0);
        return {counted > 0, looked_at};
    } catch (const DiskOperationAbandoned&) {
        return {false, n};
    }
}

uint32_t count_records(RecordKind kind) {
    set_status(1);
    try {
        DiskRecoveryPoint armed;
        RecordFile file;
        record_file_open(file, path_of(kind), OPEN_READ, record_size_of(kind));
        uint32_t count = record_file_count(file);
        record_file_close(file);
        set_status(0);
        return count;
    } catch (const DiskOperationAbandoned&) {
        return 0;
    }
}
