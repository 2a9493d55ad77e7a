// A side file of the catalogue: entries kept beside QM_FILES.DAT in a file of fixed records
// of their own, for what a file record has no room for (long names, archive members). An
// entry belongs to a file record, named by its record number and by a key of what that
// record holds (its folder, name, size and date), or to a disk alone. An entry is one record,
// or a head record and the pieces that carry the rest of a long payload, so most entries
// take one record and a reader finds them in one sequential pass.
//
// The entries follow their records under the journal's old-or-new rule without being
// written in step with them: a change stores the entries of its new file records before it
// commits them, and an entry counts only while the record of its number is in use and still
// has its key. So a record taken back, deleted or overwritten leaves an entry that nobody
// reads, which the next rewrite drops; a kill or a failure in the middle of an append leaves
// an entry without all its pieces, which readers skip. Optimize and Sort renumber the file
// records: they mark the side file first, and while it is marked readers find entries by
// their key instead of their number, so a kill between the two renames loses nothing.
#pragma once

#include "catalog/catalogue_lock.h"
#include "catalog/records.h"
#include "catalog/store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr uint32_t SIDE_RECORD_SIZE = 64;
// The largest payload an entry may carry.
constexpr uint32_t SIDE_PAYLOAD_MOST = 1u << 20;

// Which side file: its name in the program folder (for example "QM_NAMES.DAT").
struct SideFile {
    const char* name;
};

// An entry as its owner makes it.
struct SideEntry {
    uint8_t kind = 1;            // the owner's own kind of entry, 1 to 255
    std::string disk_id;         // upper case
    uint32_t record = NO_RECORD; // the file record it belongs to; NO_RECORD: the disk's own
    uint64_t key = 0;            // file_record_key of that record
    std::string payload;         // the owner's bytes, at most SIDE_PAYLOAD_MOST
};

// What identifies a file record's content to its entries: a hash of its folder, name, size
// and date. The disk ID is no part of it, so an entry needs no new key when its disk is
// renamed.
uint64_t file_record_key(const uint8_t raw[FILE_RECORD_SIZE]);
// The entry of `kind` tied to file record `number`, whose bytes are `raw`.
SideEntry file_record_entry(uint8_t kind, uint32_t number, const uint8_t raw[FILE_RECORD_SIZE],
                            std::string payload);

// The records of an entry, appended to `out`. Entries are whole records of
// SIDE_RECORD_SIZE bytes; decode_side_entries reads them back.
void encode_side_entry(const SideEntry& entry, std::vector<uint8_t>& out);
// An entry where it lies: its texts point into the records read.
struct SideEntryView {
    uint8_t kind = 0;
    std::string_view disk_id;
    uint32_t record = NO_RECORD;
    uint64_t key = 0;
    std::string_view payload;
};
// Each whole entry in use, with the number of its head record and how many records it takes.
using SideEntryTaker =
    std::function<void(const SideEntryView& entry, uint32_t head, uint32_t records)>;
// Hands every whole entry in use among `length` bytes of records to `take`, in their order;
// records deleted, pieces without their head and heads without all their pieces are
// skipped, whatever the bytes. A payload of several pieces is joined into `joined`, which
// the view then shows. Returns how many entries were handed on.
size_t decode_side_entries(const uint8_t* bytes, size_t length, std::string& joined,
                           const SideEntryTaker& take);

// The side file's host path in the program folder.
std::string side_file_path(SideFile file);
// Appends the entries, making the file when it is missing.
void append_side_entries(SideFile file, const std::vector<SideEntry>& entries);
// Marks deleted every entry in use for which `drop(entry)` says so, all its records.
void forget_side_entries(SideFile file, const std::function<bool(const SideEntryView&)>& drop);
// Gives every entry in use for which `which(entry)` says so another kind, in one write of its
// head record: an owner's way to make a pending entry count at a commit.
void retag_side_entries(SideFile file, const std::function<bool(const SideEntryView&)>& which,
                        uint8_t kind);
// The entries of a disk, by its ID (without regard to case), all of them.
void forget_disk_side_entries(SideFile file, const char* disk_id);

// Says that QM_FILES.DAT is about to be renumbered (compacted or sorted): until the next
// rewrite, entries are found by their keys.
void mark_side_file_renumbering(SideFile file);
// Where a rewrite writes the new file before it takes the side file's place, for a caller that
// keeps a list of its work files so that its next run deletes one a kill left: `create` makes
// an empty file and gives its path, `gone` hears that it was deleted or put in place.
// Without it, the work file has one of the system's unique names and goes after a failure.
struct SideWorkFiles {
    std::function<std::string()> create;
    std::function<void(const std::string&)> gone;
};
// Rewrites the side file whole (a work file put in its place) with the entries that still
// belong to a file record in use, under the number that record has now, and the disks'
// own entries of disks in the catalogue, the last of each kind of each disk. Returns how
// many entries went. Nothing is written when nothing would change.
size_t rewrite_side_file(SideFile file, const SideWorkFiles* work = nullptr);
// Cuts away a partial record that a killed writer left at the end of the side file.
void cut_stray_side_tail(SideFile file);
// Whether the disk (its ID without regard to case) has an entry in use in the side file.
// The disks that have are learnt in one pass, then kept by this program's own writes of the
// file and trusted while every change of the catalogue since was its own: asked disk after
// disk, it reads the file again only after another program's change.
bool disk_has_side_entries(SideFile file, const char* disk_id);
// Forgets which disks every side file was found to have, as at the program's start.
void forget_side_disks();

// A side file seen whole, for one pass over QM_FILES.DAT beside it: its records stay where the
// system keeps the file (mapped, not copied), and a large one is decoded in parts on several
// threads. The catalogue is held for reading while the index lives, since a mapped file shows
// every change another program makes and a cut one ends the reader: keep one for a pass, never
// across a wait for the user.
struct SideIndex {
    std::shared_ptr<CatalogueReadLock> reading; // let go after the bytes
    std::shared_ptr<const uint8_t> bytes;       // the file's whole records
    uint32_t records = 0;
    // The head record of every entry in use, in order, part by part as they were decoded.
    std::vector<std::vector<uint32_t>> heads;
    std::vector<uint32_t> by_record; // head record + 1 of each file record's entry; 0: none
    bool renumbering = false;        // found by key, not number
    std::unordered_multimap<uint64_t, uint32_t> by_key; // heads, while renumbering
};
// Reads the side file; an empty index when there is none. Entries of `kind` that belong to
// a file record are indexed by record number (the last of each number), or by key while
// the file is marked.
SideIndex load_side_index(SideFile file, uint8_t kind);
// Hands every entry of the index to `take`, in the file's order.
void for_each_side_entry(const SideIndex& index,
                         const std::function<void(const SideEntryView& entry)>& take);
bool side_index_empty(const SideIndex& index);
// The entry of `kind` that belongs to file record `number` with these bytes; none when it
// has none. Its texts point into the index, or for an entry of several pieces into
// `joined`, where its payload is put together. Safe from several threads at once, each with
// a `joined` of its own.
std::optional<SideEntryView> side_entry_of(const SideIndex& index, uint32_t number,
                                           const uint8_t raw[FILE_RECORD_SIZE],
                                           std::string& joined);

// Where the entries of `kind` that belong to file records lie, for a reader of one entry at a
// time: the head record + 1 of the last head of each record number (0 for none), learnt in
// one pass that keeps nothing else. While the file is marked renumbering, numbers tell
// nothing and a reader finds entries by key in a loaded index instead.
struct SidePlaces {
    std::vector<uint32_t> head_of;
    bool renumbering = false;
};
SidePlaces learn_side_places(SideFile file, uint8_t kind);
// The payload of the entry whose head record is `head`, read alone: false when that is no
// whole entry in use of `kind` that belongs to file record `number` with these bytes.
bool read_side_entry_at(SideFile file, uint32_t head, uint8_t kind, uint32_t number,
                        const uint8_t raw[FILE_RECORD_SIZE], std::string& payload);
