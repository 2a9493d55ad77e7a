#include "catalog/shown_records.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <cstring>

namespace {

constexpr uint32_t LARGER_RECORD_SIZE =
    FILE_RECORD_SIZE > DISK_RECORD_SIZE ? FILE_RECORD_SIZE : DISK_RECORD_SIZE;

// Reads the shown record into raw through the open file and checks it.
template <typename Shown>
void read_shown(RecordFile& file, const Shown& shown, uint8_t* raw) {
    record_file_seek_record(file, shown.record);
    if (!record_file_read(file, raw)) {
        report_disk_error(); // no whole record there: the file was cut short
    }
    if (!slot_holds(raw, shown)) {
        throw CatalogueChanged{};
    }
}

template <typename Shown>
void check_shown(const char* path, uint32_t record_size, const Shown& shown) {
    RecordFile file;
    record_file_open(file, path, OPEN_READ, record_size);
    uint8_t raw[LARGER_RECORD_SIZE];
    read_shown(file, shown, raw);
    record_file_close(file);
}

// Reads the shown record, checks it and writes it back with the bytes changed.
template <typename Shown>
void patch_checked(const char* path, uint32_t record_size, const Shown& shown, uint32_t offset,
                   const uint8_t* bytes, uint32_t count) {
    if (offset + count > record_size) {
        report_disk_error();
    }
    CatalogueChangeLock change;
    RecordFile file;
    record_file_open(file, path, OPEN_READ_WRITE, record_size);
    uint8_t raw[LARGER_RECORD_SIZE];
    read_shown(file, shown, raw);
    std::memcpy(raw + offset, bytes, count);
    record_file_back_one(file);
    record_file_write(file, raw);
    record_file_close(file);
}

} // namespace

uint64_t noted_change_count() {
    try {
        return catalogue_change_count();
    } catch (const DiskOperationAbandoned&) {
        return 0;
    }
}

void note_own_change(uint64_t& noted) {
    uint64_t now = noted_change_count();
    if (now == noted + 1) {
        noted = now;
    }
}

bool slot_holds(const uint8_t raw[DISK_RECORD_SIZE], const ShownDisk& shown) {
    DiskRecord record{};
    decode_disk_record(raw, record);
    return record.deleted == RECORD_IN_USE && disk_ids_equal(record.disk_id, shown.disk_id);
}

bool slot_holds(const uint8_t raw[FILE_RECORD_SIZE], const ShownFile& shown) {
    // Decoded, as the list's rows were, so texts cut at the end of their field compare alike.
    FileRecord record{};
    decode_file_record(raw, record);
    return record.deleted == RECORD_IN_USE && disk_ids_equal(record.disk_id, shown.disk_id) &&
           std::strcmp(record.name, shown.name) == 0 &&
           std::strcmp(record.dir_path, shown.dir_path) == 0;
}

void check_shown_record(const ShownDisk& shown) {
    check_shown(data_paths.disks.c_str(), DISK_RECORD_SIZE, shown);
}

void check_shown_record(const ShownFile& shown) {
    check_shown(data_paths.files.c_str(), FILE_RECORD_SIZE, shown);
}

void patch_shown_record(const ShownDisk& shown, uint32_t offset, const uint8_t* bytes,
                        uint32_t count) {
    patch_checked(data_paths.disks.c_str(), DISK_RECORD_SIZE, shown, offset, bytes, count);
}

void patch_shown_record(const ShownFile& shown, uint32_t offset, const uint8_t* bytes,
                        uint32_t count) {
    patch_checked(data_paths.files.c_str(), FILE_RECORD_SIZE, shown, offset, bytes, count);
}
