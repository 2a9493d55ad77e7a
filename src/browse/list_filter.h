// Which records of QM_DISKS.DAT or QM_FILES.DAT a list or a report takes, and the passes
// that find them: forward from a record number, backward from one, and the slot count.
#pragma once

#include "browse/match.h"
#include "catalog/record_file.h"
#include "catalog/records.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class DiskListMode : int16_t {
    ALL = 0,
    BY_KEYWORD = 1,
};

enum class FileListMode : int16_t {
    ALL = 0,
    OF_DISK = 1,
    BY_PATTERN = 2,
    BY_KEYWORD = 3,
};

enum class RecordKind : int16_t {
    DISKS,
    FILES,
};

// The members of indexed archives that a pattern list offers after the file records, each
// standing as a file record made of it (member_file_record): member k is record number
// `base + k`. Read again whenever the catalogue has changed since.
struct MemberRows {
    uint32_t base = 0;    // the slots of QM_FILES.DAT when they were read
    uint64_t changes = 0; // the catalogue's change count then
    bool read = false;
    std::vector<std::array<uint8_t, FILE_RECORD_SIZE>> records; // those the pattern takes
    std::vector<std::string> archives;                          // the name of each one's archive
};

struct ListFilter {
    RecordKind kind;
    // The one of the two modes that kind names.
    DiskListMode disk_mode = DiskListMode::ALL;
    FileListMode file_mode = FileListMode::ALL;
    MatchKey key;
    // Set for a list that offers the members of indexed archives too.
    std::shared_ptr<MemberRows> members = nullptr;
};

// The key is copied and turned to upper case.
ListFilter make_disk_filter(DiskListMode mode, const char* keyword);
ListFilter make_file_filter(FileListMode mode, const char* key);

// A pattern filter that offers the members of indexed archives after the files; a catalogue
// without an index gives it none, and the list is as without them.
ListFilter make_pattern_filter_with_members(const char* pattern);
// The archive of the member that record number `number` of the filter's list stands for;
// nullptr for a file record.
const char* member_archive_of(const ListFilter& filter, uint32_t number);

uint32_t record_size_of(RecordKind kind);
// True when the encoded record is in use and matches the filter.
bool record_matches(const ListFilter& filter, const uint8_t* raw);

// A forward pass over the matching records, through one open file. The records are
// tested where they lie in the file's buffer, a whole buffer at a time.
struct MatchScan {
    RecordFile file;
    const ListFilter* filter = nullptr;
    uint32_t next_number = 0;       // of the next record tested
    const uint8_t* block = nullptr; // the next record tested, while block_left > 0
    uint32_t block_left = 0;
};
// Opens the file read-only at record `start`; failures are disk errors.
void open_match_scan(MatchScan& scan, const ListFilter& filter, uint32_t start);
// The next matching record, encoded, where it lies in the scan's buffer (valid until the
// next call), and its number; nullptr at the end of the file.
const uint8_t* next_match(MatchScan& scan, uint32_t& record_number);

// The most records one buffer of the file holds, the disk records being the shorter.
constexpr uint32_t MATCH_BATCH_SIZE = RECORD_FILE_BUFFER_SIZE / DISK_RECORD_SIZE;
// The matching records of the next buffer that holds any, where they lie in it (valid until
// the next call): how many there are, 0 at the end of the file. For passes that take every
// match and need no numbers.
uint32_t next_matches(MatchScan& scan, const uint8_t* found[MATCH_BATCH_SIZE]);

struct PreviousMatch {
    bool found;      // at least one match was counted
    uint32_t record; // the last record looked at
};
// Looks at records n - 1, n - 2, ... down to `lowest` and stops at the w-th match. Shows
// WAIT meanwhile; a disk error is reported and counts as nothing found.
PreviousMatch find_previous_match(const ListFilter& filter, uint32_t n, int wanted,
                                  uint32_t lowest);

// The number of record slots of the kind's file; 0 after a disk error.
uint32_t count_records(RecordKind kind);
// The same for the filter's list: with the members it offers after them.
uint32_t count_list_slots(const ListFilter& filter);
