// Measuring the diskette in the current drive and storing its DiskRecord.
#pragma once

#include <cstdint>

constexpr int16_t DISK_COMMENT_MAX = 54;

// Stores the DiskRecord of disk_id: capacity, free space and a comment the user edits.
// keep_comment 1 offers the comment of the record remove_disk_record has just removed,
// 0 an empty one; Esc in the prompt keeps what was offered.
void store_disk_record(const char* disk_id, int keep_comment);
// remove_disk_record and then store_disk_record with the old comment offered. When the
// new record cannot be stored (the diskette was taken out, an Abort) the old record is put
// back before the abandon goes on, so the disk never drops out of the catalogue.
void replace_disk_record(const char* disk_id);
// The boot sector's total-sector count halved (kilobytes for 512-byte sectors): the 16-bit
// count, or the 32-bit one when that is 0, at most DISK_CAPACITY_KB_MAX; 0 when the sector
// cannot be read.
uint16_t read_disk_capacity(int drive);
// The boot sector's root-directory entry count (0 where the root lies in the data area, or
// when the sector cannot be read).
uint16_t read_root_entry_count(int drive);
