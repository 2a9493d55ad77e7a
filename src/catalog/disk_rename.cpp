#include "catalog/disk_rename.h"

#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/disk_sources.h"
#include "catalog/long_names.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/dos/dos_files.h"

#include <string>
#include <vector>

namespace {

void no_name_shown(const char*) {}

// The old entry's file records, as they are, each with its number.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>>
read_records(const std::vector<uint32_t>& numbers) {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records;
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    for (uint32_t number : numbers) {
        std::vector<uint8_t> raw(FILE_RECORD_SIZE);
        record_file_seek_record(file, number);
        if (record_file_read(file, raw.data())) {
            records.emplace_back(number, std::move(raw));
        }
    }
    record_file_close(file);
    return records;
}

// Copies of the records under new_id, stored uncommitted in free slots; their numbers go to
// the change, and each old number with its copy's to the result.
std::vector<std::pair<uint32_t, uint32_t>>
store_renamed_copies(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records,
                     const char* new_id, DiskReplacement& change) {
    std::vector<std::pair<uint32_t, uint32_t>> copies;
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
    uint8_t slot[FILE_RECORD_SIZE];
    for (const auto& [old_number, raw] : records) {
        FileRecord record{};
        decode_file_record(raw.data(), record);
        record.deleted = RECORD_UNCOMMITTED;
        copy_text_field(record.disk_id, new_id, DISK_ID_SIZE);
        find_free_slot(file, slot);
        auto number = static_cast<uint32_t>(file.position / FILE_RECORD_SIZE);
        encode_file_record(record, slot);
        record_file_write(file, slot);
        change.new_files.push_back(number);
        copies.emplace_back(old_number, number);
    }
    record_file_close(file);
    return copies;
}

void rename_hashes(const std::vector<ContentHash>& hashes, const std::string& new_id) {
    std::vector<ContentHash> renamed = hashes;
    for (ContentHash& hash : renamed) {
        hash.disk_id = new_id;
    }
    store_content_hashes(renamed);
}

} // namespace

void rename_disk(const char* old_id, const char* new_id) {
    std::string old_key = to_upper_ascii(std::string(old_id));
    std::string new_key = to_upper_ascii(std::string(new_id));
    DiskReplacement change = describe_disk_entry(old_id);
    DiskRecord record{};
    find_disk_record(old_id, record);
    copy_text_field(change.disk_id, new_key.c_str(), DISK_ID_SIZE);
    copy_text_field(change.renamed_from, record.disk_id, DISK_ID_SIZE);
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records = read_records(change.old_files);
    std::vector<ContentHash> hashes;
    for (ContentHash& hash : load_content_hashes()) {
        if (hash.disk_id == old_key) {
            hashes.push_back(std::move(hash));
        }
    }
    forget_disk_hashes(old_id);
    begin_disk_replacement(change);
    // The copies' details and the volume go in before the commit makes the copies live.
    copy_names_to(old_id, change.disk_id, store_renamed_copies(records, change.disk_id, change));
    commit_disk_replacement(change, record, no_name_shown);
    rename_hashes(hashes, new_key);
}

void rename_disk_source(std::string_view old_id, std::string_view new_id,
                        const std::optional<DiskSource>& now) {
    std::string old_key = to_upper_ascii(std::string(old_id));
    std::string new_key = to_upper_ascii(std::string(new_id));
    std::vector<DiskSource> sources = load_disk_sources();
    bool found = false;
    for (DiskSource& source : sources) {
        if (source.disk_id == old_key) {
            source = now.value_or(source);
            source.disk_id = new_key;
            found = true;
        }
    }
    if (found) {
        save_disk_sources(sources);
    }
}
