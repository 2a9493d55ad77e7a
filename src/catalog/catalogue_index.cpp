#include "catalog/catalogue_index.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/host/file_lock.h"

#include <algorithm>
#include <set>

namespace {

// Mixes the size into the leading bytes' hash, so that the key tells both at once.
constexpr uint64_t SIZE_MIX = 0x9E3779B97F4A7C15ull;

struct CatalogueIndex {
    bool wanted = false;
    bool built = false;
    int writes_kept = 0; // depth of IndexedWrites scopes
    std::string folder;
    int owner_pid = 0;
    // The change counter at which the index held the catalogue.
    uint64_t change_count = 0;
    std::unordered_map<std::string, uint32_t> disk_of_id;
    std::set<uint32_t> free_disks;
    uint32_t disk_count = 0;
    std::unordered_map<std::string, std::vector<uint32_t>> files_of_id;
    std::set<uint32_t> free_files;
    IndexedSources sources;
};

CatalogueIndex index_state;

std::string key_of(const char* disk_id) {
    return to_upper_ascii(std::string(disk_id));
}

void read_disks(CatalogueIndex& index) {
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
    uint32_t n = 0;
    while (const uint8_t* raw = record_file_next(file)) {
        if (disk_record_deleted(raw)) {
            index.free_disks.insert(n);
        } else {
            DiskRecord record{};
            decode_disk_record(raw, record);
            index.disk_of_id.try_emplace(key_of(record.disk_id), n); // the first one counts
        }
        ++n;
    }
    index.disk_count = n;
    record_file_close(file);
}

void read_files(CatalogueIndex& index) {
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    uint32_t n = 0;
    std::string last_id;
    std::vector<uint32_t>* last_files = nullptr;
    const uint8_t* first = nullptr;
    for (uint32_t block = record_file_next_block(file, first); block > 0;
         block = record_file_next_block(file, first)) {
        for (uint32_t i = 0; i < block; ++i, ++n) {
            const uint8_t* raw = first + size_t{i} * FILE_RECORD_SIZE;
            if (file_record_deleted(raw)) {
                index.free_files.insert(n);
                continue;
            }
            std::string_view id = record_text(raw + FILE_DISK_ID, DISK_ID_SIZE);
            // A disk's records mostly lie together: one look-up for the run of them.
            if (last_files == nullptr || id != last_id) {
                last_id = id;
                last_files = &index.files_of_id[to_upper_ascii(last_id)];
            }
            last_files->push_back(n);
        }
    }
    record_file_close(file);
}

void build(uint64_t change_count) {
    CatalogueIndex fresh;
    fresh.wanted = true;
    fresh.writes_kept = index_state.writes_kept;
    read_disks(fresh);
    read_files(fresh);
    fresh.folder = data_paths.program_dir;
    fresh.owner_pid = own_process_id();
    fresh.change_count = change_count;
    fresh.built = true;
    index_state = std::move(fresh);
}

bool same_catalogue() {
    return index_state.built && index_state.folder == data_paths.program_dir &&
           index_state.owner_pid == own_process_id();
}

} // namespace

void use_catalogue_index(bool on) {
    forget_catalogue_index();
    index_state.wanted = on;
}

bool catalogue_index_ready() {
    if (!index_state.wanted) {
        return false;
    }
    CatalogueReadLock reading;
    uint64_t now = catalogue_change_count();
    if (same_catalogue() && index_state.change_count == now) {
        return true;
    }
    // A change of this program under way that does not keep the index: its writes are not
    // all in the files yet.
    if (catalogue_held_for_change()) {
        return false;
    }
    build(now);
    return true;
}

void follow_catalogue_changes() {
    if (!index_state.wanted || !catalogue_held_for_change()) {
        return;
    }
    uint64_t now = catalogue_change_count();
    // The one step the counter took since is this program's hold, which has written nothing.
    bool up_to_date = same_catalogue() &&
                      (index_state.change_count == now || index_state.change_count + 1 == now);
    if (up_to_date) {
        index_state.change_count = now;
    } else {
        build(now);
    }
}

IndexedWrites::IndexedWrites() {
    ++index_state.writes_kept;
}

IndexedWrites::~IndexedWrites() {
    --index_state.writes_kept;
}

void catalogue_file_written(const char* path) {
    if (!index_state.built || index_state.writes_kept > 0) {
        return;
    }
    if (data_paths.disks == path || data_paths.files == path || data_paths.sources == path) {
        forget_catalogue_index();
    }
}

void forget_catalogue_index() {
    bool wanted = index_state.wanted;
    int writes_kept = index_state.writes_kept;
    index_state = CatalogueIndex{};
    index_state.wanted = wanted;
    index_state.writes_kept = writes_kept;
}

uint32_t indexed_disk_record(const char* disk_id) {
    auto found = index_state.disk_of_id.find(key_of(disk_id));
    return found == index_state.disk_of_id.end() ? NO_RECORD : found->second;
}

std::vector<uint32_t> indexed_disk_files(const char* disk_id) {
    auto found = index_state.files_of_id.find(key_of(disk_id));
    return found == index_state.files_of_id.end() ? std::vector<uint32_t>{} : found->second;
}

uint32_t indexed_new_disk_slot(uint32_t old_slot) {
    uint32_t slot =
        index_state.free_disks.empty() ? index_state.disk_count : *index_state.free_disks.begin();
    return std::min(slot, old_slot);
}

std::optional<uint32_t> take_indexed_file_slot(uint32_t from) {
    auto free = index_state.free_files.lower_bound(from);
    if (free == index_state.free_files.end()) {
        return std::nullopt;
    }
    uint32_t slot = *free;
    index_state.free_files.erase(free);
    return slot;
}

void index_entry_replaced(const IndexedReplacement& change) {
    CatalogueIndex& index = index_state;
    if (!index.built) {
        return;
    }
    std::string old_key = key_of(change.old_id);
    std::string key = key_of(change.disk_id);
    if (change.old_disk != NO_RECORD) {
        index.disk_of_id.erase(old_key);
        index.free_disks.insert(change.old_disk);
    }
    if (change.new_slot != NO_RECORD) {
        index.free_disks.erase(change.new_slot);
        index.disk_count = std::max(index.disk_count, change.new_slot + 1);
        index.disk_of_id[key] = change.new_slot;
    }
    std::vector<uint32_t>& old_files = index.files_of_id[old_key];
    std::vector<uint32_t> kept;
    std::set_difference(old_files.begin(), old_files.end(), change.old_files.begin(),
                        change.old_files.end(), std::back_inserter(kept));
    index.free_files.insert(change.old_files.begin(), change.old_files.end());
    old_files = std::move(kept);
    std::vector<uint32_t>& files = index.files_of_id[key];
    std::vector<uint32_t> merged;
    std::merge(files.begin(), files.end(), change.new_files.begin(), change.new_files.end(),
               std::back_inserter(merged));
    files = std::move(merged);
    if (old_files.empty()) {
        index.files_of_id.erase(old_key);
    }
}

IndexedSources* indexed_sources() {
    return catalogue_index_ready() ? &index_state.sources : nullptr;
}

uint64_t source_content_key(const SourceIdentity& identity) {
    return identity.fingerprint ^ (identity.size * SIZE_MIX);
}
