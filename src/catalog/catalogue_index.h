// What a batch of registrations asks of the catalogue at every disk (which IDs are taken,
// where a disk's records lie, which slots are free) known from one pass over the files per
// run instead of one per disk. It is built when first asked and kept up to date by the
// changes of this program that follow it; any other change (another program's, or one of
// this program's that does not keep it) moves the catalogue's change counter or drops it,
// and the next question builds it again. Only a program that turns it on uses it.
#pragma once

#include "catalog/disk_sources.h"
#include "catalog/store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

void use_catalogue_index(bool on);

// Whether the index holds the catalogue as it is now, built first when it can be: under no
// change lock of this program, or under one that follow_catalogue_changes took it into.
bool catalogue_index_ready();
// Inside a hold of the change lock, before this hold writes anything: the changes that
// follow keep the index, built now when it is not up to date.
void follow_catalogue_changes();
// Writes to the disk and file records from here to the end of the scope keep the index
// themselves; any other write drops it.
class IndexedWrites {
  public:
    IndexedWrites();
    ~IndexedWrites();
    IndexedWrites(const IndexedWrites&) = delete;
    IndexedWrites& operator=(const IndexedWrites&) = delete;
};
// A write to the file at `path` that the index does not follow: it is dropped unless the
// write keeps it.
void catalogue_file_written(const char* path);
void forget_catalogue_index();

// The record number of the disk's record in use; NO_RECORD when none. Only while ready.
uint32_t indexed_disk_record(const char* disk_id);
// The disk's file records in use, rising.
std::vector<uint32_t> indexed_disk_files(const char* disk_id);
// The first disk slot free once old_slot goes, or the end.
uint32_t indexed_new_disk_slot(uint32_t old_slot);
// The first free file slot from `from` on, taken; nullopt when only the end is free.
std::optional<uint32_t> take_indexed_file_slot(uint32_t from);

// One entry replaced as a committed change does it: old_id's disk record and file records
// out, disk_id's disk record at new_slot and its new file records in use.
struct IndexedReplacement {
    const char* old_id;
    const char* disk_id;
    uint32_t old_disk;
    uint32_t new_slot;
    const std::vector<uint32_t>& old_files;
    const std::vector<uint32_t>& new_files;
};
void index_entry_replaced(const IndexedReplacement& change);

// The remembered sources as the index holds them, read once: the lines in the order the file
// gives them (one per ID, the later line in its place; a line given up keeps an empty ID)
// and where to find a source by its ID, by its size and leading bytes, and by its path.
struct IndexedSources {
    std::vector<DiskSource> lines;
    std::unordered_map<std::string, size_t> line_of_id;
    std::unordered_multimap<uint64_t, size_t> lines_of_content;
    std::unordered_multimap<std::string, size_t> lines_of_path;
    bool loaded = false;
};
// Null while the index is not ready.
IndexedSources* indexed_sources();
// The key lines_of_content files a source under.
uint64_t source_content_key(const SourceIdentity& identity);
