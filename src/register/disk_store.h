// Measuring a medium (the diskette in the current drive, unless named) and storing its
// DiskRecord.
#pragma once

#include "catalog/records.h"
#include "register/scan_medium.h"

#include <cstdint>

constexpr int16_t DISK_COMMENT_MAX = 54;

// The DiskRecord of disk_id as the medium gives it now: capacity and free space measured,
// the comment as given. Nothing is written.
DiskRecord measure_disk_record(const char* disk_id, const char* comment,
                               const ScanMedium& medium = current_medium());
// The user edits the record's comment under "Comment for disk " and the ID; Esc keeps the
// text offered. Asked before any database file is opened, so a hang-up here changes nothing.
void ask_disk_comment(DiskRecord& record);
// The comment of disk_id's record in use, or "" when it has none.
void previous_disk_comment(const char* disk_id, char comment[DISK_COMMENT_SIZE]);
// Puts new_record in the place of disk_id's record in use in one step that a kill cannot
// split: the first slot that is free once the old record goes takes it. No screen.
// CatalogueChanged, with nothing written, when the disk is no longer registered.
void replace_disk_record(const char* disk_id, const DiskRecord& new_record);
// The boot sector's total-sector count halved (kilobytes for 512-byte sectors): the 16-bit
// count, or the 32-bit one when that is 0, at most DISK_CAPACITY_KB_MAX; 0 when the sector
// cannot be read.
uint16_t read_disk_capacity(int drive);
// The boot sector's root-directory entry count (0 where the root lies in the data area, or
// when the sector cannot be read).
uint16_t read_root_entry_count(int drive);
