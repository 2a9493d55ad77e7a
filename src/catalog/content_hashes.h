// A content hash of every file that a scan could read whole, kept beside the catalogue in
// QM_HASHES.DAT: fixed records of their own, found again by disk, folder and name, and used
// only while the file record still has the size and date the hash was taken with. Files
// registered without hashing simply have none.
#pragma once

#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/side_file.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* HASHES_FILE_NAME = "QM_HASHES.DAT";
constexpr uint32_t HASH_RECORD_SIZE = 99;

// Field offsets in an encoded hash record; the deleted word first, as in every database file.
constexpr int HASH_DELETED = 0;
constexpr int HASH_DISK_ID = 2;
constexpr int HASH_DIR_PATH = 7;
constexpr int HASH_NAME = 72;
constexpr int HASH_SIZE = 85;
constexpr int HASH_DATE = 89;
constexpr int HASH_VALUE = 91;

struct ContentHash {
    std::string disk_id; // upper case
    std::string dir_path;
    std::string name;
    uint32_t size = 0;
    uint16_t date = 0;
    uint64_t hash = 0;
    bool operator==(const ContentHash&) const = default;
};

void encode_hash_record(const ContentHash& hash, uint8_t out[HASH_RECORD_SIZE]);
// False for a deleted record.
bool decode_hash_record(const uint8_t in[HASH_RECORD_SIZE], ContentHash& hash);

// The side file's host path in the program folder.
std::string content_hashes_path();
// Opens the side file for reading, record by record; false when it does not exist.
bool open_content_hashes(RecordFile& file);
// Every hash in use; none when the file does not exist. A read failure is a disk error.
std::vector<ContentHash> load_content_hashes();
// Appends the hashes, making the file when it is missing.
void store_content_hashes(const std::vector<ContentHash>& hashes);
// Marks the hashes of a disk, or of one of its files, deleted. Callers drop a hash before
// the file record it belongs to, so a break in between leaves a file without a hash, never
// a hash that outlives its file.
void forget_disk_hashes(const char* disk_id);
void forget_file_hash(const char* disk_id, const char* dir_path, const char* name);
// Rewrites the side file whole with only the hashes that still fit a file record in use
// (same disk, folder, name, size and date), in their order: what is left of deleted disks
// and files goes, and the record numbers of QM_FILES.DAT play no part, so a sort of it
// needs nothing here. Returns how many went. The new file is written in a work file that
// `work` makes and hears of, as the side files' rewrite does (see SideWorkFiles).
size_t prune_content_hashes(const SideWorkFiles* work = nullptr);
// Cuts away a partial record that a killed writer left at the end of the side file.
void cut_stray_hash_tail();
// True when the hash was taken of this record's file as the record describes it.
bool hash_fits_record(const ContentHash& hash, const FileRecord& record);
