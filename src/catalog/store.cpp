#include "catalog/store.h"

#include "catalog/archive_index.h"
#include "catalog/catalogue_index.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/long_names.h"
#include "catalog/records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <cstring>

void find_free_slot(RecordFile& file, uint8_t* record_buffer) {
    if (file.file.path == data_paths.files && catalogue_index_ready()) {
        auto from = static_cast<uint32_t>(file.position / file.record_size);
        std::optional<uint32_t> slot = take_indexed_file_slot(from);
        record_file_seek_record(file, slot.value_or(record_file_count(file)));
        if (slot && record_file_read(file, record_buffer)) {
            record_file_back_one(file);
        }
        return;
    }
    while (record_file_read(file, record_buffer)) {
        // The deleted word is the first field of both record kinds.
        if (record_buffer[0] != 0 || record_buffer[1] != 0) {
            record_file_back_one(file);
            return;
        }
    }
}

bool is_disk_registered(const char* disk_id) {
    if (catalogue_index_ready()) {
        return indexed_disk_record(disk_id) != NO_RECORD;
    }
    DiskRecord record{};
    return find_disk_record(disk_id, record) != NO_RECORD;
}

uint32_t find_disk_record(const char* disk_id, DiskRecord& record) {
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    if (catalogue_index_ready()) {
        uint32_t indexed = indexed_disk_record(disk_id);
        if (indexed != NO_RECORD) {
            record_file_seek_record(file, indexed);
            if (!record_file_read(file, raw)) {
                report_disk_error(); // the index is of this file as it is
            }
            decode_disk_record(raw, record);
        }
        record_file_close(file);
        return indexed;
    }
    uint32_t found = NO_RECORD;
    for (uint32_t n = 0; found == NO_RECORD && record_file_read(file, raw); ++n) {
        DiskRecord read{};
        decode_disk_record(raw, read);
        if (read.deleted == 0 && disk_ids_equal(read.disk_id, disk_id)) {
            record = read;
            found = n;
        }
    }
    record_file_close(file);
    return found;
}

DiskRecord remove_disk_record(const char* disk_id) {
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ_WRITE, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    DiskRecord record{};
    for (;;) {
        if (!record_file_read(file, raw)) {
            // The code below relies on this call not returning, as raw would hold no matching
            // record.
            report_disk_error(); // callers only remove a disk that was just found
        }
        decode_disk_record(raw, record);
        if (record.deleted == 0 && disk_ids_equal(record.disk_id, disk_id)) {
            break;
        }
    }
    record_file_back_one(file);
    // Only the raw bytes are marked; `record` was decoded before, so the caller gets it with its
    // deleted word still 0.
    store_16(raw + DISK_DELETED, 1);
    record_file_write(file, raw);
    record_file_close(file);
    return record;
}

void remove_disk_files(const char* disk_id, FileNameShown show_name) {
    forget_disk_hashes(disk_id);
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
    uint8_t raw[FILE_RECORD_SIZE];
    while (record_file_read(file, raw)) {
        FileRecord record{};
        decode_file_record(raw, record);
        if (record.deleted != 0 || !disk_ids_equal(record.disk_id, disk_id)) {
            continue;
        }
        record_file_back_one(file);
        show_name(record.name);
        // Only the deleted word changes; the rest of the record is written back as read.
        raw[0] = 1;
        raw[1] = 0;
        record_file_write(file, raw);
    }
    record_file_close(file);
    // The file details and members went unread with their records; the volume and the note
    // of an index go once the files have.
    forget_disk_side_entries(VOLUMES_SIDE, disk_id);
    forget_disk_side_entries(MEMBERS_SIDE_FILE, disk_id);
}
