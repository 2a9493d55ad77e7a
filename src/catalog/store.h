// Store operations on the catalogue shared by registration and browsing.
#pragma once

#include "catalog/record_file.h"
#include "catalog/records.h"

#include <cstdint>

// Moves the open file to the next free slot: the first deleted record from the current
// position, or the end. The record read is left in `record_buffer`.
void find_free_slot(RecordFile& file, uint8_t* record_buffer);
bool is_disk_registered(const char* disk_id);
// A record number that names no record.
constexpr uint32_t NO_RECORD = 0xFFFFFFFF;
// The record number of the disk's record in use, copied into `record`; NO_RECORD when none.
uint32_t find_disk_record(const char* disk_id, DiskRecord& record);
// Marks the disk's record deleted and gives it back as it was.
DiskRecord remove_disk_record(const char* disk_id);
using FileNameShown = void (*)(const char* name);
// Marks every file of the disk deleted, handing each name to show_name; the disk's content
// hashes go first.
void remove_disk_files(const char* disk_id, FileNameShown show_name);
