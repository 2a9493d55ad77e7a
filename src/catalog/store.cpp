#include "catalog/store.h"

#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "platform/disk/disk_error.h"
#include "platform/disk/dos_files.h"

#include <cstring>

void find_free_slot(RecordFile& file, uint8_t* record_buffer) {
    while (record_file_read(file, record_buffer)) {
        // The deleted word is the first field of both record kinds.
        if (record_buffer[0] != 0 || record_buffer[1] != 0) {
            record_file_back_one(file);
            return;
        }
    }
}

bool is_disk_registered(const char* disk_id) {
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    bool found = false;
    while (!found && record_file_read(file, raw)) {
        decode_disk_record(raw, disk_record_buffer);
        found =
            disk_record_buffer.deleted == 0 && disk_ids_equal(disk_record_buffer.disk_id, disk_id);
    }
    record_file_close(file);
    return found;
}

void remove_disk_record(const char* disk_id) {
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ_WRITE, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    for (;;) {
        if (!record_file_read(file, raw)) {
            report_disk_error(); // callers only remove a disk that was just found
        }
        decode_disk_record(raw, disk_record_buffer);
        if (disk_record_buffer.deleted == 0 &&
            disk_ids_equal(disk_record_buffer.disk_id, disk_id)) {
            break;
        }
    }
    record_file_back_one(file);
    disk_record_buffer.deleted = 1;
    encode_disk_record(disk_record_buffer, raw);
    record_file_write(file, raw);
    record_file_close(file);
}

void remove_disk_files(const char* disk_id, FileNameShown show_name) {
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
    uint8_t raw[FILE_RECORD_SIZE];
    while (record_file_read(file, raw)) {
        decode_file_record(raw, file_record_buffer);
        if (file_record_buffer.deleted != 0 ||
            !disk_ids_equal(file_record_buffer.disk_id, disk_id)) {
            continue;
        }
        record_file_back_one(file);
        file_record_buffer.deleted = 1;
        show_name(file_record_buffer.name);
        // Only the deleted word changes; the rest of the record is written back as read.
        raw[0] = 1;
        raw[1] = 0;
        record_file_write(file, raw);
    }
    record_file_close(file);
}

void patch_record(const char* path, uint32_t record_size, uint32_t record_number, uint32_t offset,
                  const uint8_t* bytes, uint32_t count) {
    RecordFile file;
    record_file_open(file, path, OPEN_READ_WRITE, record_size);
    record_file_seek_record(file, record_number);
    uint8_t raw[FILE_RECORD_SIZE > DISK_RECORD_SIZE ? FILE_RECORD_SIZE : DISK_RECORD_SIZE];
    if (record_size > sizeof raw || offset + count > record_size || !record_file_read(file, raw)) {
        report_disk_error(); // the row names a slot past the end of the file
    }
    std::memcpy(raw + offset, bytes, count);
    record_file_back_one(file);
    record_file_write(file, raw);
    record_file_close(file);
}
