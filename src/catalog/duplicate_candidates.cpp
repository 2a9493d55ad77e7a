#include "catalog/duplicate_candidates.h"

#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {

constexpr int DISK_ID_LENGTH_MAX = DISK_ID_SIZE - 1;
constexpr char NAME_TAG = 'N';
constexpr char CONTENT_TAG = 'C';
// The hash table's buckets go by the top bits of a key: about one entry a bucket.
constexpr int BUCKET_BITS_MOST = 22;
constexpr int KEY_BITS = 64;
constexpr uint64_t NAME_FILTER_MASK = (uint64_t{1} << 24) - 1;

// A disk ID in four bytes; IDs have no NUL inside, so different IDs never meet.
uint32_t packed_disk_id(std::string_view id, bool upper) {
    uint32_t packed = 0;
    for (size_t at = 0; at < DISK_ID_LENGTH_MAX; ++at) {
        char c = at < id.size() ? id[at] : '\0';
        packed = packed << 8 | static_cast<uint8_t>(upper ? upper_ascii(c) : c);
    }
    return packed;
}

std::string unpacked_disk_id(uint32_t packed) {
    std::string id;
    for (int shift = (DISK_ID_LENGTH_MAX - 1) * 8; shift >= 0; shift -= 8) {
        if (char c = static_cast<char>(packed >> shift & 0xFF)) {
            id += c;
        }
    }
    return id;
}

// The bytes of one key, hashed once they are all in.
struct KeyBytes {
    std::array<uint8_t, 1 + FILE_NAME_SIZE + 4 + 2 + DIR_PATH_SIZE + DISK_ID_SIZE> bytes{};
    size_t length = 0;
    KeyBytes& add(std::string_view text) {
        std::memcpy(bytes.data() + length, text.data(), text.size());
        length += text.size();
        bytes[length++] = 0;
        return *this;
    }
    KeyBytes& add_32(uint32_t value) {
        store_32(bytes.data() + length, value);
        length += 4;
        return *this;
    }
    KeyBytes& add_16(uint16_t value) {
        store_16(bytes.data() + length, value);
        length += 2;
        return *this;
    }
    KeyBytes& add_tag(char tag) {
        bytes[length++] = static_cast<uint8_t>(tag);
        return *this;
    }
    uint64_t hash() const { return XXH3_64bits(bytes.data(), length); }
};

// Where a file lies: its disk, folder and name, the key its content hash is found by.
uint64_t place_key(uint32_t disk, std::string_view dir_path, std::string_view name) {
    return KeyBytes{}.add_32(disk).add(dir_path).add(name).hash();
}

uint64_t content_key(uint64_t hash, uint32_t size) {
    return KeyBytes{}
        .add_tag(CONTENT_TAG)
        .add_32(static_cast<uint32_t>(hash))
        .add_32(static_cast<uint32_t>(hash >> 32))
        .add_32(size)
        .hash();
}

// The content hashes in use, by place, in a sorted table with an index of its top bits.
struct HashEntry {
    uint64_t place = 0;
    uint64_t hash = 0;
    uint32_t size = 0;
    uint16_t date = 0;
    bool operator<(const HashEntry& other) const { return place < other.place; }
    bool same_as(const HashEntry& other) const {
        return size == other.size && date == other.date && hash == other.hash;
    }
};

struct HashTable {
    std::vector<HashEntry> entries;
    int bucket_bits = 1;
    std::vector<uint32_t> bucket_start; // the first entry of each bucket, and the end
    // A place hashed more than once with different results: the last one counts.
    std::unordered_map<uint64_t, HashEntry> last_of_repeated;
};

// Every hash record in use as an entry, to `take`.
template <typename Take>
void for_each_hash_entry(Take take) {
    RecordFile file;
    if (!open_content_hashes(file)) {
        return;
    }
    while (const uint8_t* raw = record_file_next(file)) {
        if (load_16(raw + HASH_DELETED) != 0) {
            continue;
        }
        // The side file holds its disk IDs in upper case, compared as they are.
        uint32_t disk = packed_disk_id(record_text(raw + HASH_DISK_ID, DISK_ID_SIZE), false);
        HashEntry entry;
        entry.place = place_key(disk, record_text(raw + HASH_DIR_PATH, DIR_PATH_SIZE),
                                record_text(raw + HASH_NAME, FILE_NAME_SIZE));
        entry.size = load_32(raw + HASH_SIZE);
        entry.date = load_16(raw + HASH_DATE);
        entry.hash = load_32(raw + HASH_VALUE) | uint64_t{load_32(raw + HASH_VALUE + 4)} << 32;
        take(entry);
    }
    record_file_close(file);
}

HashTable load_hash_table() {
    HashTable table;
    RecordFile file;
    if (open_content_hashes(file)) {
        table.entries.reserve(record_file_count(file));
        record_file_close(file);
    }
    for_each_hash_entry([&](const HashEntry& entry) { table.entries.push_back(entry); });
    std::sort(table.entries.begin(), table.entries.end());
    std::unordered_map<uint64_t, HashEntry>& repeated = table.last_of_repeated;
    for (size_t start = 0, end = 0; start < table.entries.size(); start = end) {
        const HashEntry& first = table.entries[start];
        bool differ = false;
        for (end = start + 1; end < table.entries.size() && table.entries[end].place == first.place;
             ++end) {
            differ = differ || !table.entries[end].same_as(first);
        }
        if (differ) {
            repeated.emplace(first.place, first);
        }
    }
    if (!repeated.empty()) {
        for_each_hash_entry([&](const HashEntry& entry) {
            auto found = repeated.find(entry.place);
            if (found != repeated.end()) {
                found->second = entry;
            }
        });
    }
    while (table.bucket_bits < BUCKET_BITS_MOST &&
           (size_t{1} << table.bucket_bits) < table.entries.size()) {
        ++table.bucket_bits;
    }
    table.bucket_start.assign((size_t{1} << table.bucket_bits) + 1, 0);
    for (const HashEntry& entry : table.entries) {
        ++table.bucket_start[(entry.place >> (KEY_BITS - table.bucket_bits)) + 1];
    }
    for (size_t bucket = 1; bucket < table.bucket_start.size(); ++bucket) {
        table.bucket_start[bucket] += table.bucket_start[bucket - 1];
    }
    return table;
}

size_t bucket_of(const HashTable& table, uint64_t place) {
    return place >> (KEY_BITS - table.bucket_bits);
}

const HashEntry* find_hash(const HashTable& table, uint64_t place) {
    if (table.entries.empty()) {
        return nullptr;
    }
    if (!table.last_of_repeated.empty()) {
        auto repeated = table.last_of_repeated.find(place);
        if (repeated != table.last_of_repeated.end()) {
            return &repeated->second;
        }
    }
    size_t bucket = bucket_of(table, place);
    for (uint32_t at = table.bucket_start[bucket]; at < table.bucket_start[bucket + 1]; ++at) {
        if (table.entries[at].place == place) {
            return &table.entries[at];
        }
    }
    return nullptr;
}

// One file's group key and record number, in twelve bytes.
struct FileKey {
    uint32_t key_high;
    uint32_t key_low;
    uint32_t record;
    uint64_t key() const { return uint64_t{key_high} << 32 | key_low; }
    void set_key(uint64_t key) {
        key_high = static_cast<uint32_t>(key >> 32);
        key_low = static_cast<uint32_t>(key);
    }
};

// A disk's files as a multiset of member keys: their number and two sums of them, equal
// for disks holding the same files in any order.
struct DiskTally {
    uint64_t count = 0;
    uint64_t sum = 0;
    uint64_t mixed_sum = 0;
    auto tie() const { return std::tie(count, sum, mixed_sum); }
};

uint64_t mixed(uint64_t value) {
    value ^= value >> 30;
    value *= 0xBF58476D1CE4E5B9ULL;
    value ^= value >> 27;
    value *= 0x94D049BB133111EBULL;
    return value ^ (value >> 31);
}

// What a pass over the files sees of one record in use.
struct FileFacts {
    uint32_t disk = 0; // upper case
    uint64_t name_key = 0;
    const HashEntry* hash = nullptr; // the content hash that fits it, by content only
    uint64_t member_key = 0;         // what it counts as when disks are compared whole
};

// Name, size and date: what makes two files the same without their content.
KeyBytes name_key_of(const uint8_t* raw) {
    KeyBytes key;
    key.add_tag(NAME_TAG)
        .add(record_text(raw + FILE_NAME, FILE_NAME_SIZE))
        .add_32(file_record_size(raw))
        .add_16(file_record_date(raw));
    return key;
}

uint64_t place_of(const uint8_t* raw) {
    return place_key(packed_disk_id(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE), true),
                     record_text(raw + FILE_DIR_PATH, DIR_PATH_SIZE),
                     record_text(raw + FILE_NAME, FILE_NAME_SIZE));
}

// at_place: the hash kept for the file's place, if any; it counts when it fits the file.
FileFacts facts_of(const uint8_t* raw, const HashEntry* at_place) {
    FileFacts facts;
    facts.disk = packed_disk_id(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE), true);
    uint32_t size = file_record_size(raw);
    KeyBytes key = name_key_of(raw);
    facts.name_key = key.hash();
    if (at_place && at_place->size == size && at_place->date == file_record_date(raw)) {
        facts.hash = at_place;
        facts.member_key = content_key(at_place->hash, size);
        return facts;
    }
    facts.member_key = key.add(record_text(raw + FILE_DIR_PATH, DIR_PATH_SIZE)).hash();
    return facts;
}

// Every record in use of QM_FILES.DAT with its record number and the hash kept for its
// place (none when the table is empty), to `take`. A block's look-ups go in three steps,
// each fetching ahead what the next one reads, so the table's memory is waited for about
// once a block rather than twice a record.
template <typename Take>
void for_each_file_record(const HashTable& hashes, Take take) {
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    std::vector<uint64_t> places;
    std::vector<const HashEntry*> found;
    bool look_up = !hashes.entries.empty();
    uint32_t record = 0;
    const uint8_t* first = nullptr;
    while (uint32_t count = record_file_next_block(file, first)) {
        auto raw_at = [&](uint32_t i) { return first + static_cast<size_t>(i) * FILE_RECORD_SIZE; };
        places.resize(count);
        found.assign(count, nullptr);
        for (uint32_t i = 0; look_up && i < count; ++i) {
            places[i] = place_of(raw_at(i));
            __builtin_prefetch(&hashes.bucket_start[bucket_of(hashes, places[i])]);
        }
        for (uint32_t i = 0; look_up && i < count; ++i) {
            uint32_t start = hashes.bucket_start[bucket_of(hashes, places[i])];
            __builtin_prefetch(hashes.entries.data() + start);
        }
        for (uint32_t i = 0; look_up && i < count; ++i) {
            found[i] = file_record_deleted(raw_at(i)) ? nullptr : find_hash(hashes, places[i]);
        }
        for (uint32_t i = 0; i < count; ++i, ++record) {
            if (!file_record_deleted(raw_at(i))) {
                take(record, raw_at(i), found[i]);
            }
        }
    }
    record_file_close(file);
}

uint32_t file_record_total() {
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    uint32_t count = record_file_count(file);
    record_file_close(file);
    return count;
}

// Disks whose tallies equal another's.
std::unordered_set<std::string>
disks_alike(const std::unordered_map<uint32_t, DiskTally>& tally_of_disk) {
    std::vector<std::pair<DiskTally, uint32_t>> tallies;
    tallies.reserve(tally_of_disk.size());
    for (const auto& [disk, tally] : tally_of_disk) {
        tallies.emplace_back(tally, disk);
    }
    std::sort(tallies.begin(), tallies.end(), [](const auto& a, const auto& b) {
        return std::tuple(a.first.tie(), a.second) < std::tuple(b.first.tie(), b.second);
    });
    std::unordered_set<std::string> alike;
    for (size_t i = 0; i < tallies.size(); ++i) {
        bool as_before = i > 0 && tallies[i].first.tie() == tallies[i - 1].first.tie();
        bool as_after =
            i + 1 < tallies.size() && tallies[i].first.tie() == tallies[i + 1].first.tie();
        if (as_before || as_after) {
            alike.insert(unpacked_disk_id(tallies[i].second));
        }
    }
    return alike;
}

} // namespace

DuplicateCandidates find_duplicate_candidates(DuplicateBy by) {
    DuplicateCandidates candidates;
    uint32_t total = file_record_total();
    HashTable hashes;
    if (by == DuplicateBy::CONTENT) {
        hashes = load_hash_table();
    }
    std::vector<FileKey> keys;
    keys.reserve(total);
    // By content, a file without a hash joins the group of the first hashed file with its
    // name, size and date: its name key now, that group's key once all are seen.
    std::vector<bool> unhashed(total);
    std::vector<uint64_t> unhashed_names;
    std::unordered_map<uint32_t, DiskTally> tally_of_disk;
    DiskTally* tally = nullptr; // of tally_disk; unordered_map keeps its place
    uint32_t tally_disk = 0;
    for_each_file_record(
        hashes, [&](uint32_t record, const uint8_t* raw, const HashEntry* at_place) {
            FileFacts facts = facts_of(raw, at_place);
            // A disk's records mostly follow each other.
            if (!tally || facts.disk != tally_disk) {
                tally_disk = facts.disk;
                tally = &tally_of_disk[facts.disk];
            }
            ++tally->count;
            tally->sum += facts.member_key;
            tally->mixed_sum += mixed(facts.member_key);
            FileKey key{0, 0, record};
            key.set_key(facts.hash ? content_key(facts.hash->hash, file_record_size(raw))
                                   : facts.name_key);
            keys.push_back(key);
            if (by == DuplicateBy::CONTENT && !facts.hash) {
                unhashed[record] = true;
                unhashed_names.push_back(facts.name_key);
            }
        });
    if (!unhashed_names.empty() && !hashes.entries.empty()) {
        std::sort(unhashed_names.begin(), unhashed_names.end());
        // A bit for each unhashed name key passes over most hashed files without a search.
        std::vector<bool> maybe_unhashed_name(NAME_FILTER_MASK + 1);
        for (uint64_t name_key : unhashed_names) {
            maybe_unhashed_name[name_key & NAME_FILTER_MASK] = true;
        }
        std::unordered_map<uint64_t, uint64_t> content_of_name;
        for_each_file_record(
            HashTable{}, [&](uint32_t record, const uint8_t* raw, const HashEntry*) {
                // Only a hashed file with the name key of an unhashed one matters here.
                if (unhashed[record]) {
                    return;
                }
                uint64_t name_key = name_key_of(raw).hash();
                if (!maybe_unhashed_name[name_key & NAME_FILTER_MASK] ||
                    !std::binary_search(unhashed_names.begin(), unhashed_names.end(), name_key)) {
                    return;
                }
                FileFacts facts = facts_of(raw, find_hash(hashes, place_of(raw)));
                content_of_name.try_emplace(facts.name_key,
                                            content_key(facts.hash->hash, file_record_size(raw)));
            });
        for (FileKey& key : keys) {
            auto found =
                unhashed[key.record] ? content_of_name.find(key.key()) : content_of_name.end();
            if (found != content_of_name.end()) {
                key.set_key(found->second);
            }
        }
    }
    hashes = HashTable{};
    unhashed = {};

    std::sort(keys.begin(), keys.end(), [](const FileKey& a, const FileKey& b) {
        return std::tie(a.key_high, a.key_low) < std::tie(b.key_high, b.key_low);
    });
    candidates.records.assign(total, false);
    for (size_t start = 0, end = 0; start < keys.size(); start = end) {
        uint64_t key = keys[start].key();
        for (end = start + 1; end < keys.size() && keys[end].key() == key; ++end) {
        }
        for (size_t i = start; end - start > 1 && i < end; ++i) {
            candidates.records[keys[i].record] = true;
        }
    }
    candidates.whole_disks = disks_alike(tally_of_disk);
    return candidates;
}
