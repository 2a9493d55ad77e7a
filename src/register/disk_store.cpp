#include "register/disk_store.h"

#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/little_endian.h"
#include "platform/disk/disk_error.h"
#include "platform/disk/dos_files.h"
#include "platform/disk/fat_boot.h"
#include "platform/host/system.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t BOOT_SECTOR_SIZE = 512;

// Free space in bytes, at most DISK_FREE_BYTES_MAX; 0 when DOS cannot tell.
uint32_t free_bytes_of_current_drive() {
    select_logical_drive();
    DiskFreeSpace space{};
    if (dos_get_free_space(current_drive, space) != DOS_OK) {
        return 0;
    }
    uint64_t bytes =
        uint64_t{space.free_clusters} * space.sectors_per_cluster * space.bytes_per_sector;
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, DISK_FREE_BYTES_MAX));
}

// What `take` makes of the boot sector of the drive (1 = A:), or 0 when it cannot be read.
template <typename Take>
uint32_t from_boot_sector(int drive, Take take) {
    auto* sector = static_cast<uint8_t*>(mem_alloc(BOOT_SECTOR_SIZE));
    if (!sector) {
        return 0;
    }
    uint32_t value = 0;
    if (dos_absolute_read(drive - 1, 0, 1, sector, BOOT_SECTOR_SIZE) == DOS_OK) {
        value = take(sector);
    }
    mem_free(sector);
    return value;
}

// Stores a record saved earlier into the first free slot.
void put_back_disk_record(const DiskRecord& record) {
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ_WRITE, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    find_free_slot(file, raw);
    encode_disk_record(record, raw);
    record_file_write(file, raw);
    record_file_close(file);
}

} // namespace

uint16_t read_disk_capacity(int drive) {
    return static_cast<uint16_t>(from_boot_sector(drive, [](const uint8_t* sector) {
        // A volume past 65535 sectors keeps its size in the 32-bit count instead.
        uint32_t total_sectors = load_16(sector + BPB_TotSec16);
        if (total_sectors == 0) {
            total_sectors = load_32(sector + BPB_TotSec32);
        }
        return std::min<uint32_t>(total_sectors >> 1, DISK_CAPACITY_KB_MAX);
    }));
}

uint16_t read_root_entry_count(int drive) {
    return static_cast<uint16_t>(from_boot_sector(
        drive, [](const uint8_t* sector) { return uint32_t{load_16(sector + BPB_RootEntCnt)}; }));
}

void store_disk_record(const char* disk_id, int keep_comment) {
    set_status(1);
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ_WRITE, DISK_RECORD_SIZE);
    uint32_t free_bytes = free_bytes_of_current_drive();
    uint16_t capacity = read_disk_capacity(current_drive);
    // Set aside before the slot search reuses the buffer.
    char comment[DISK_COMMENT_SIZE];
    copy_text_field(comment, keep_comment ? disk_record_buffer.comment : "", DISK_COMMENT_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    find_free_slot(file, raw);
    set_status(0);
    char prompt[32];
    std::snprintf(prompt, sizeof prompt, "Comment for disk %s", disk_id);
    edit_line(comment, DISK_COMMENT_MAX, prompt, true);
    set_status(1);
    DiskRecord& record = disk_record_buffer;
    record.deleted = 0;
    copy_text_field(record.disk_id, disk_id, DISK_ID_SIZE);
    record.capacity_kb = capacity;
    record.free_bytes = free_bytes;
    copy_text_field(record.comment, comment, DISK_COMMENT_SIZE);
    encode_disk_record(record, raw);
    record_file_write(file, raw);
    record_file_close(file);
    set_status(0);
}

void replace_disk_record(const char* disk_id) {
    remove_disk_record(disk_id);
    DiskRecord old_record = disk_record_buffer;
    old_record.deleted = 0;
    try {
        store_disk_record(disk_id, 1);
    } catch (const DiskOperationAbandoned&) {
        put_back_disk_record(old_record);
        throw;
    }
}
