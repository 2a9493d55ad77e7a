#include "catalog/content_hashes.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/parts.h"
#include "catalog/record_file.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/injected_faults.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The kept hashes go out in writes of about this many bytes.
constexpr size_t PRUNE_WRITE_SIZE = 65536;
constexpr int BUCKET_BITS_MOST = 20;
constexpr int KEY_BITS = 64;

void store_text(uint8_t* field, const std::string& text, int size) {
    std::memset(field, 0, size);
    std::copy_n(text.data(), std::min<size_t>(text.size(), size - 1), field);
}

std::string load_text(const uint8_t* field, int size) {
    return std::string(record_text(field, size));
}

// Low half first: 0x0000000100000002 puts 2 at p and 1 at p + 4.
void store_64(uint8_t* p, uint64_t value) {
    store_32(p, static_cast<uint32_t>(value));
    store_32(p + 4, static_cast<uint32_t>(value >> 32));
}

// The upper half is widened before the shift, since a 32-bit value cannot be shifted by 32 places.
uint64_t load_64(const uint8_t* p) {
    return load_32(p) | (uint64_t{load_32(p + 4)} << 32);
}

bool hash_file_exists() {
    uint8_t attributes = 0;
    return dos_get_attributes(content_hashes_path().c_str(), attributes) == DOS_OK;
}

// Opens the side file read-write, making it first when it is missing.
void open_for_writing(RecordFile& file) {
    std::string path = content_hashes_path();
    if (!hash_file_exists()) {
        DosFile made;
        dos_file_create(made, path.c_str(), ATTR_ARCHIVE);
        dos_file_close(made);
    }
    record_file_open(file, path.c_str(), OPEN_READ_WRITE, HASH_RECORD_SIZE);
}

// Marks deleted every hash in use for which `drop` says so.
template <typename Drop>
void forget_where(Drop drop) {
    if (!hash_file_exists()) {
        return;
    }
    RecordFile file;
    record_file_open(file, content_hashes_path().c_str(), OPEN_READ_WRITE, HASH_RECORD_SIZE);
    uint8_t raw[HASH_RECORD_SIZE];
    while (record_file_read(file, raw)) {
        ContentHash hash;
        // A record already deleted is passed over before drop sees it, as hash is not filled in
        // for it.
        if (!decode_hash_record(raw, hash) || !drop(hash)) {
            continue;
        }
        // Just the deleted word changes; the other fields go back as they were read.
        store_16(raw + HASH_DELETED, 1);
        // The read has moved past this record, so the position steps back one to overwrite it and
        // not the next.
        record_file_back_one(file);
        record_file_write(file, raw);
    }
    record_file_close(file);
}

// The identity of a file in the catalogue as a 64-bit hash of its disk, folder, name, size
// and date, for the prune's look-up; `key` is room of the caller's, used again and again.
uint64_t record_key(std::string& key, std::string_view disk_id, std::string_view dir_path,
                    std::string_view name, uint32_t size, uint16_t date) {
    key.clear();
    key.append(disk_id).push_back('\0');
    key.append(dir_path).push_back('\0');
    key.append(name).push_back('\0');
    uint8_t numbers[6];
    store_32(numbers, size);
    store_16(numbers + 4, date);
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    return XXH3_64bits(key.data(), key.size());
}

// Sorted keys with an index of their top bits, so that a look-up reads about one cache line.
struct KeySet {
    std::vector<uint64_t> keys;
    int bucket_bits = 1;
    std::vector<uint32_t> bucket_start; // the first key of each bucket, and the end

    size_t bucket_of(uint64_t key) const { return key >> (KEY_BITS - bucket_bits); }
    bool contains(uint64_t key) const {
        size_t bucket = bucket_of(key);
        return std::binary_search(keys.begin() + bucket_start[bucket],
                                  keys.begin() + bucket_start[bucket + 1], key);
    }
};

// True when the text field is as store_text leaves it: zeros from its end to the field's.
bool clean_field(const uint8_t* field, int size) {
    size_t length = record_text(field, size).size();
    return std::all_of(field + length, field + size, [](uint8_t byte) { return byte == 0; });
}

// A file of records is read in parts on several threads, each with a buffer of this size,
// once it is large enough to gain by it.
constexpr uint32_t PART_BUFFER_SIZE = 1u << 20;
constexpr uint64_t PART_RECORDS_LEAST = 1u << 16;
constexpr unsigned PARTS_MOST = 8;

// The number of parts a file of `records` records is read in.
size_t parts_for(uint64_t records) {
    if (fault_armed()) {
        return 1; // an armed fault counts the calls, which then come one by one
    }
    return std::clamp<size_t>(
        std::min<size_t>(records / PART_RECORDS_LEAST, std::thread::hardware_concurrency()), 1,
        PARTS_MOST);
}

// Hands the records [first, end) of each part of the file to work(part, records, count,
// number of the first) in blocks, the parts on threads of their own but the first; a disk
// error is reported here once all have ended. One part is read as a RecordFile reads.
template <typename Work>
void scan_in_parts(const std::string& path, uint32_t record_size, uint64_t records, size_t parts,
                   const Work& work) {
    if (parts == 1) {
        RecordFile file;
        record_file_open(file, path.c_str(), OPEN_READ, record_size);
        uint64_t number = 0;
        const uint8_t* block = nullptr;
        while (uint32_t count = record_file_next_block(file, block)) {
            if (!work(0, block, count, number)) {
                break;
            }
            number += count;
        }
        record_file_close(file);
        return;
    }
    DosFile file;
    dos_file_open(file, path.c_str(), OPEN_READ);
    std::vector<DosError> results(parts, DOS_OK);
    auto scan_part = [&](size_t part) {
        const uint32_t capacity = PART_BUFFER_SIZE / record_size;
        std::vector<uint8_t> buffer(size_t{capacity} * record_size);
        uint64_t end = records * (part + 1) / parts;
        for (uint64_t at = records * part / parts; at < end;) {
            auto count = static_cast<uint32_t>(std::min<uint64_t>(capacity, end - at));
            uint32_t done = 0;
            results[part] = dos_read_at(file.handle, buffer.data(), count * record_size,
                                        at * record_size, done);
            count = results[part] == DOS_OK ? done / record_size : 0;
            if (count == 0 || !work(part, buffer.data(), count, at)) {
                return;
            }
            at += count;
        }
    };
    for_each_part(parts, scan_part);
    for (DosError result : results) {
        report_if_failed(result, path, DiskAction::READ);
    }
    dos_file_close(file);
}

// Sorts the keys in place: dealt by their top byte into runs first, each key moved once,
// then each run sorted, on several threads at once.
void sort_keys(std::vector<uint64_t>& keys, size_t threads) {
    constexpr size_t RUNS = 256;
    constexpr int TOP_SHIFT = KEY_BITS - 8;
    std::array<size_t, RUNS + 1> start{};
    for (uint64_t key : keys) {
        ++start[(key >> TOP_SHIFT) + 1];
    }
    for (size_t run = 1; run <= RUNS; ++run) {
        start[run] += start[run - 1];
    }
    std::array<size_t, RUNS> next{};
    std::copy_n(start.begin(), RUNS, next.begin());
    for (size_t run = 0; run < RUNS; ++run) {
        while (next[run] < start[run + 1]) {
            uint64_t key = keys[next[run]];
            for (size_t home = key >> TOP_SHIFT; home != run; home = key >> TOP_SHIFT) {
                std::swap(key, keys[next[home]++]);
            }
            keys[next[run]++] = key;
        }
    }
    std::atomic<size_t> taken{0};
    auto sort_runs = [&] {
        for (size_t run = taken++; run < RUNS; run = taken++) {
            std::sort(keys.begin() + static_cast<ptrdiff_t>(start[run]),
                      keys.begin() + static_cast<ptrdiff_t>(start[run + 1]));
        }
    };
    std::vector<std::jthread> sorting;
    for (size_t thread = 1; thread < threads; ++thread) {
        sorting.emplace_back(sort_runs);
    }
    sort_runs();
}

uint32_t records_of(const std::string& path, uint32_t record_size) {
    RecordFile file;
    record_file_open(file, path.c_str(), OPEN_READ, record_size);
    uint32_t count = record_file_count(file);
    record_file_close(file);
    return count;
}

// The keys of every file record in use.
KeySet keys_in_use() {
    KeySet set;
    std::vector<uint64_t>& keys = set.keys;
    uint32_t records = records_of(data_paths.files, FILE_RECORD_SIZE);
    size_t parts = parts_for(records);
    // Each part's keys from the place of its first record on, then moved together.
    keys.resize(records);
    std::vector<uint64_t> made(parts, 0);
    scan_in_parts(data_paths.files, FILE_RECORD_SIZE, records, parts,
                  [&](size_t part, const uint8_t* block, uint32_t count, uint64_t) {
                      std::string key;
                      std::string disk_id;
                      // A file longer by now than when counted has its keys up to then.
                      uint64_t room = records * (part + 1) / parts - records * part / parts;
                      uint64_t* out = keys.data() + records * part / parts + made[part];
                      for (uint32_t i = 0; i < count && made[part] < room; ++i) {
                          const uint8_t* raw = block + size_t{i} * FILE_RECORD_SIZE;
                          if (file_record_deleted(raw)) {
                              continue;
                          }
                          disk_id = record_text(raw + FILE_DISK_ID, DISK_ID_SIZE);
                          to_upper_ascii(disk_id.data());
                          *out++ = record_key(key, disk_id,
                                              record_text(raw + FILE_DIR_PATH, DIR_PATH_SIZE),
                                              record_text(raw + FILE_NAME, FILE_NAME_SIZE),
                                              file_record_size(raw), file_record_date(raw));
                          ++made[part];
                      }
                      return true;
                  });
    size_t kept = 0;
    for (size_t part = 0; part < parts; ++part) {
        auto from = keys.begin() + static_cast<ptrdiff_t>(records * part / parts);
        std::copy(from, from + static_cast<ptrdiff_t>(made[part]),
                  keys.begin() + static_cast<ptrdiff_t>(kept));
        kept += made[part];
    }
    keys.resize(kept);
    sort_keys(keys, parts);
    while (set.bucket_bits < BUCKET_BITS_MOST && (size_t{1} << set.bucket_bits) < keys.size()) {
        ++set.bucket_bits;
    }
    set.bucket_start.assign((size_t{1} << set.bucket_bits) + 1, 0);
    for (uint64_t file_key : keys) {
        ++set.bucket_start[set.bucket_of(file_key) + 1];
    }
    for (size_t bucket = 1; bucket < set.bucket_start.size(); ++bucket) {
        set.bucket_start[bucket] += set.bucket_start[bucket - 1];
    }
    return set;
}

// True when the side file holds only whole records of hashes in use, each as the rewrite
// would write it again: then it stays as it is, unwritten.
bool nothing_to_prune(const KeySet& in_use) {
    std::string path = content_hashes_path();
    uint64_t length = 0;
    {
        DosFile file;
        dos_file_open(file, path.c_str(), OPEN_READ);
        if (dos_seek_long(file.handle, 0, SEEK_FROM_END, length) != DOS_OK) {
            report_disk_error();
        }
        dos_file_close(file);
    }
    if (length % HASH_RECORD_SIZE != 0) {
        return false;
    }
    uint64_t records = length / HASH_RECORD_SIZE;
    std::atomic<bool> unchanged{true};
    // A record is written again as it is when it is in use, its texts end in zeros, and it
    // belongs to a file in use; seen where it lies, nothing decoded.
    scan_in_parts(path, HASH_RECORD_SIZE, records, parts_for(records),
                  [&](size_t, const uint8_t* block, uint32_t count, uint64_t) {
                      std::string key;
                      for (uint32_t i = 0; i < count && unchanged; ++i) {
                          const uint8_t* raw = block + size_t{i} * HASH_RECORD_SIZE;
                          if (load_16(raw + HASH_DELETED) != 0 ||
                              !clean_field(raw + HASH_DISK_ID, DISK_ID_SIZE) ||
                              !clean_field(raw + HASH_DIR_PATH, DIR_PATH_SIZE) ||
                              !clean_field(raw + HASH_NAME, FILE_NAME_SIZE) ||
                              !in_use.contains(
                                  record_key(key, record_text(raw + HASH_DISK_ID, DISK_ID_SIZE),
                                             record_text(raw + HASH_DIR_PATH, DIR_PATH_SIZE),
                                             record_text(raw + HASH_NAME, FILE_NAME_SIZE),
                                             load_32(raw + HASH_SIZE), load_16(raw + HASH_DATE)))) {
                              unchanged = false;
                          }
                      }
                      return unchanged.load();
                  });
    return unchanged;
}

} // namespace

void encode_hash_record(const ContentHash& hash, uint8_t out[HASH_RECORD_SIZE]) {
    store_16(out + HASH_DELETED, 0);
    store_text(out + HASH_DISK_ID, hash.disk_id, DISK_ID_SIZE);
    store_text(out + HASH_DIR_PATH, hash.dir_path, DIR_PATH_SIZE);
    store_text(out + HASH_NAME, hash.name, FILE_NAME_SIZE);
    store_32(out + HASH_SIZE, hash.size);
    store_16(out + HASH_DATE, hash.date);
    store_64(out + HASH_VALUE, hash.hash);
}

bool decode_hash_record(const uint8_t in[HASH_RECORD_SIZE], ContentHash& hash) {
    // The mark is tested first, and hash is left untouched for a deleted record.
    if (load_16(in + HASH_DELETED) != 0) {
        return false;
    }
    hash.disk_id = load_text(in + HASH_DISK_ID, DISK_ID_SIZE);
    hash.dir_path = load_text(in + HASH_DIR_PATH, DIR_PATH_SIZE);
    hash.name = load_text(in + HASH_NAME, FILE_NAME_SIZE);
    hash.size = load_32(in + HASH_SIZE);
    hash.date = load_16(in + HASH_DATE);
    hash.hash = load_64(in + HASH_VALUE);
    return true;
}

std::string content_hashes_path() {
    return data_paths.program_dir + HASHES_FILE_NAME;
}

bool open_content_hashes(RecordFile& file) {
    if (!hash_file_exists()) {
        return false;
    }
    record_file_open(file, content_hashes_path().c_str(), OPEN_READ, HASH_RECORD_SIZE);
    return true;
}

std::vector<ContentHash> load_content_hashes() {
    std::vector<ContentHash> hashes;
    RecordFile file;
    if (!open_content_hashes(file)) {
        return hashes;
    }
    while (const uint8_t* raw = record_file_next(file)) {
        ContentHash hash;
        if (decode_hash_record(raw, hash)) {
            hashes.push_back(std::move(hash));
        }
    }
    record_file_close(file);
    return hashes;
}

void store_content_hashes(const std::vector<ContentHash>& hashes) {
    // Returning here keeps an empty list from making the side file.
    if (hashes.empty()) {
        return;
    }
    RecordFile file;
    open_for_writing(file);
    // Seeking to the record count puts the first write just past the last record. Nothing looks
    // for an earlier hash of the same file; load_catalogue_files lets the later one win.
    record_file_seek_record(file, record_file_count(file));
    uint8_t raw[HASH_RECORD_SIZE];
    for (const ContentHash& hash : hashes) {
        encode_hash_record(hash, raw);
        record_file_write(file, raw);
    }
    record_file_close(file);
}

void forget_disk_hashes(const char* disk_id) {
    forget_where(
        [&](const ContentHash& hash) { return disk_ids_equal(hash.disk_id.c_str(), disk_id); });
}

void forget_file_hash(const char* disk_id, const char* dir_path, const char* name) {
    // Folder and name must match byte for byte, and every match is marked, not just the first.
    forget_where([&](const ContentHash& hash) {
        return disk_ids_equal(hash.disk_id.c_str(), disk_id) && hash.dir_path == dir_path &&
               hash.name == name;
    });
}

bool hash_fits_record(const ContentHash& hash, const FileRecord& record) {
    // The record's disk ID is raised to upper case because hash.disk_id is kept that way; a hash
    // with a lower-case ID would not fit.
    return record.deleted == 0 && hash.disk_id == to_upper_ascii(std::string(record.disk_id)) &&
           hash.dir_path == record.dir_path && hash.name == record.name &&
           hash.size == record.size && hash.date == record.date;
}

void cut_stray_hash_tail() {
    if (hash_file_exists()) {
        record_file_cut_stray_tail(content_hashes_path().c_str(), HASH_RECORD_SIZE);
    }
}

size_t prune_content_hashes(const SideWorkFiles* work) {
    CatalogueChangeLock changing;
    if (!hash_file_exists()) {
        return 0;
    }
    // Eight bytes a file, however large the catalogue. Two files share a key once in 2^64
    // pairs, which at worst keeps a stale hash, still never used, as it fits no record.
    KeySet in_use = keys_in_use();
    if (nothing_to_prune(in_use)) {
        return 0;
    }
    // The new file is written whole beside the old one and then put in its place, so the
    // side file is the old one or the new one at every moment.
    size_t dropped = 0;
    std::string work_path;
    auto work_gone = [&] {
        if (work) {
            work->gone(work_path);
        }
    };
    {
        DosFile written;
        if (work) {
            work_path = work->create();
        } else {
            report_if_failed(dos_create_unique(data_paths.program_dir.c_str(), ATTR_ARCHIVE,
                                               work_path, written.handle),
                             data_paths.program_dir, DiskAction::CREATE);
        }
        try {
            if (work) {
                dos_file_open(written, work_path.c_str(), OPEN_READ_WRITE);
            }
            RecordFile hashes;
            record_file_open(hashes, content_hashes_path().c_str(), OPEN_READ, HASH_RECORD_SIZE);
            std::vector<uint8_t> kept;
            kept.reserve(PRUNE_WRITE_SIZE + HASH_RECORD_SIZE);
            auto write_kept = [&] {
                dos_file_write(written, kept.data(), static_cast<uint32_t>(kept.size()));
                kept.clear();
            };
            ContentHash hash;
            std::string key;
            while (const uint8_t* raw = record_file_next(hashes)) {
                if (!decode_hash_record(raw, hash)) {
                    continue;
                }
                if (!in_use.contains(record_key(key, hash.disk_id, hash.dir_path, hash.name,
                                                hash.size, hash.date))) {
                    ++dropped;
                    continue;
                }
                kept.resize(kept.size() + HASH_RECORD_SIZE);
                encode_hash_record(hash, kept.data() + kept.size() - HASH_RECORD_SIZE);
                if (kept.size() >= PRUNE_WRITE_SIZE) {
                    write_kept();
                }
            }
            record_file_close(hashes);
            write_kept();
            report_if_failed(dos_commit(written.handle), work_path, DiskAction::WRITE);
            dos_file_close(written);
        } catch (...) {
            dos_delete(work_path.c_str());
            work_gone();
            throw;
        }
    }
    DosError replaced = dos_replace(work_path.c_str(), content_hashes_path().c_str());
    if (replaced != DOS_OK) {
        dos_delete(work_path.c_str());
        work_gone();
        report_disk_error(disk_error_at(content_hashes_path(), DiskAction::REPLACE, replaced));
    }
    work_gone();
    return dropped;
}
