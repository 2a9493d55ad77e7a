// The index of archive members, kept beside the catalogue in QM_MEMBERS.DAT: for each
// archive file of a disk whose index was built, what its headers say it holds, and for each
// such disk that it has one. An entry belongs to the file record it was read for and counts
// only while that record is in use and still describes the same file.
#pragma once

#include "catalog/records.h"
#include "catalog/side_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr const char* MEMBERS_FILE_NAME = "QM_MEMBERS.DAT";

// Why an archive's member list is not the whole of it; READ when it is.
enum class ArchiveNote : uint8_t {
    READ,
    DAMAGED,
    CONTINUES,  // its last member goes on in the next volume
    CONTINUED,  // its first member began in the previous volume
    ENCRYPTED,  // the members are listed, their data needs a password
    TOO_MANY,   // more members than the archive viewer lists: the first of them are kept
    UNREADABLE, // the file could not be read from the disk
    COUNT,
};
constexpr std::array<const char*, static_cast<size_t>(ArchiveNote::COUNT)> ARCHIVE_NOTE_TEXTS = {
    "",
    "damaged",
    "continued on the next volume",
    "continued from the previous volume",
    "encrypted",
    "too many members",
    "cannot be read"};

struct IndexedMember {
    std::string path; // inside the archive, as its header holds it
    uint32_t normal_size = 0;
    uint32_t packed_size = 0;
    std::string method;
    uint16_t date = 0; // DOS packed date and time
    uint16_t time = 0;
    bool operator==(const IndexedMember&) const = default;
};

// What the index holds of one archive file.
struct ArchiveContents {
    ArchiveNote note = ArchiveNote::READ;
    std::vector<IndexedMember> members;
    bool operator==(const ArchiveContents&) const = default;
};

// Longer paths and method names are cut to these when stored.
constexpr size_t MEMBER_PATH_MOST = 1024;
constexpr size_t MEMBER_METHOD_MOST = 8;

// The side file and its two kinds of entries: an archive's contents, tied to its file record,
// and a disk's note that its index was built (so that Update keeps it up to date), its own.
constexpr SideFile MEMBERS_SIDE_FILE{MEMBERS_FILE_NAME};
constexpr uint8_t ARCHIVE_ENTRY_KIND = 1;
constexpr uint8_t INDEX_BUILT_KIND = 2;

// The part after the last "/" or "\"; a trailing separator (a folder member) is dropped
// first, so "dir/sub/" gives "sub". Stops at a NUL.
std::string_view last_path_component(std::string_view name);
// The member's name in 8+3 form: the first eight characters of its last part before the
// first "." and three after it, so that a long name keeps its extension.
std::string member_short_name(std::string_view path);

// The payload of an archive's entry; decoding refuses anything but a whole, well-formed one.
std::string encode_archive_contents(const ArchiveContents& contents);
bool decode_archive_contents(std::string_view payload, ArchiveContents& contents);

// The entry of an archive file stored (uncommitted, maybe) as record `number` with `raw`.
SideEntry archive_side_entry(uint32_t number, const uint8_t raw[FILE_RECORD_SIZE],
                             const ArchiveContents& contents);
// Appends the entries of a disk's archives and the note that the disk has an index.
void store_archive_index(const char* disk_id, const std::vector<SideEntry>& archives);
// A renamed disk's index, copied to the new records (old and new numbers) under its new ID
// before the change commits them.
void copy_archive_index(const char* old_id, const char* new_id,
                        const std::vector<std::pair<uint32_t, uint32_t>>& numbers);
// True when the disk's index was built: it has the note, or an entry of an archive.
bool disk_has_archive_index(const char* disk_id);

// Hands each archive file in use that has an entry to `take` with its record (encoded) and
// its contents, in the order of QM_FILES.DAT: one pass over it beside the side file read
// whole. Only records for which `wanted` says so are looked up. Disk failures are reported.
using IndexedArchiveTaker =
    std::function<void(const uint8_t raw[FILE_RECORD_SIZE], const ArchiveContents& contents)>;
void for_each_indexed_archive(const std::function<bool(const uint8_t* raw)>& wanted,
                              const IndexedArchiveTaker& take);
// The index for a pass of the caller's over QM_FILES.DAT, under its read lock, and the
// contents it holds of file record `number` with these bytes: false for a record with none,
// or with an entry that does not decode (damage: its archive is as one without an index).
// Safe from several threads at once.
SideIndex load_members_index();
bool indexed_contents_of(const SideIndex& members, uint32_t number,
                         const uint8_t raw[FILE_RECORD_SIZE], ArchiveContents& contents);
// A file record standing for a member of the archive of `archive`, for the file filters: its
// 8+3 name in upper case, its original size and date, the archive's disk and folder, and no
// comment.
void member_file_record(const uint8_t archive[FILE_RECORD_SIZE], const IndexedMember& member,
                        uint8_t out[FILE_RECORD_SIZE]);
// "\GAMES\DOOM.ZIP": the archive's path on its disk.
std::string archive_path_of(const uint8_t archive[FILE_RECORD_SIZE]);
