#include "register/disk_store.h"

#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/shown_records.h"
#include "catalog/store.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/fat/fat_boot.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/system.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t BOOT_SECTOR_SIZE = 512;

// Free space in bytes, at most DISK_FREE_BYTES_MAX; 0 when DOS cannot tell.
uint32_t free_bytes_of(const ScanMedium& medium) {
    select_logical_drive();
    DiskFreeSpace space{};
    if (dos_get_free_space(medium.drive, space) != DOS_OK) {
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
    // The absolute read counts drives from 0 for A:, the callers from 1. It fetches one sector,
    // number 0, and `take` runs only when that succeeded, so it never sees an unfilled buffer.
    if (dos_absolute_read(drive - 1, 0, 1, sector, BOOT_SECTOR_SIZE) == DOS_OK) {
        value = take(sector);
    }
    mem_free(sector);
    return value;
}

} // namespace

uint16_t read_disk_capacity(int drive) {
    return static_cast<uint16_t>(from_boot_sector(drive, [](const uint8_t* sector) {
        // A volume past 65535 sectors keeps its size in the 32-bit count instead.
        uint32_t total_sectors = load_16(sector + BPB_TotSec16);
        if (total_sectors == 0) {
            total_sectors = load_32(sector + BPB_TotSec32);
        }
        // The cap is applied while the value still has 32 bits, before the cast to 16 could cut
        // it. A diskette of 2880 sectors gives 1440.
        return std::min<uint32_t>(total_sectors >> 1, DISK_CAPACITY_KB_MAX);
    }));
}

uint16_t read_root_entry_count(int drive) {
    return static_cast<uint16_t>(from_boot_sector(
        drive, [](const uint8_t* sector) { return uint32_t{load_16(sector + BPB_RootEntCnt)}; }));
}

DiskRecord measure_disk_record(const char* disk_id, const char* comment, const ScanMedium& medium) {
    DiskRecord record{};
    copy_text_field(record.disk_id, disk_id, DISK_ID_SIZE);
    record.free_bytes = free_bytes_of(medium);
    record.capacity_kb = read_disk_capacity(medium.drive);
    copy_text_field(record.comment, comment, DISK_COMMENT_SIZE);
    return record;
}

void ask_disk_comment(DiskRecord& record) {
    char prompt[32];
    std::snprintf(prompt, sizeof prompt, "Comment for disk %s", record.disk_id);
    edit_line(record.comment, DISK_COMMENT_MAX, prompt, true);
}

void previous_disk_comment(const char* disk_id, char comment[DISK_COMMENT_SIZE]) {
    DiskRecord old{};
    bool found = find_disk_record(disk_id, old) != NO_RECORD;
    copy_text_field(comment, found ? old.comment : "", DISK_COMMENT_SIZE);
}

void replace_disk_record(const char* disk_id, const DiskRecord& new_record) {
    DiskEntryLock entries;
    // The disk found and its record replaced in one change, the entries' lock taken first as
    // every replacement takes it.
    CatalogueChangeLock lock;
    DiskReplacement change;
    copy_text_field(change.disk_id, disk_id, DISK_ID_SIZE);
    DiskRecord old{};
    change.old_disk_record = find_disk_record(disk_id, old);
    if (change.old_disk_record == NO_RECORD) {
        throw CatalogueChanged{}; // another program took the disk out meanwhile
    }
    try {
        begin_disk_replacement(change);
        commit_disk_replacement(change, new_record, [](const char*) {});
    } catch (const DiskOperationAbandoned&) {
        // Put back whole at once, or left for the next start when even that fails.
        try {
            settle_unfinished_change([](const char*) {});
        } catch (const DiskOperationAbandoned&) {
        }
        throw;
    }
}
