// What a list showed of a record, so that a write by record number can tell first whether
// the slot still holds it: another program may have deleted the record meanwhile, or stored
// another disk's or file's record in the slot it freed.
#pragma once

#include "catalog/records.h"

#include <cstdint>

// The slot no longer holds what the view showed; nothing was written.
struct CatalogueChanged {};

// A disk is known by its ID (compared without case), a file by its name and folder (exactly)
// and its disk.
struct ShownDisk {
    uint32_t record;
    const char* disk_id;
};
struct ShownFile {
    uint32_t record;
    const char* disk_id;
    const char* dir_path;
    const char* name;
};

// The catalogue's change count as a view notes it when it reads its rows, and again before
// it acts on a key: 0 after a reported disk error, which the next look takes for a change.
uint64_t noted_change_count();
// After one change the view made itself and shows already: when the count moved by that one
// change alone, `noted` takes it, so the view's next look finds nothing to read again.
void note_own_change(uint64_t& noted);

// Whether the encoded record is in use and is the one shown.
bool slot_holds(const uint8_t raw[DISK_RECORD_SIZE], const ShownDisk& shown);
bool slot_holds(const uint8_t raw[FILE_RECORD_SIZE], const ShownFile& shown);

// Reads the shown record; CatalogueChanged when its slot does not hold it. For a change that
// must know before its first step; the catalogue's lock held around both keeps it so.
void check_shown_record(const ShownDisk& shown);
void check_shown_record(const ShownFile& shown);
// Rewrites `count` bytes at `offset` of the shown record in place, once its slot has been
// read and found to hold it; CatalogueChanged when it does not, a disk error when no whole
// record lies there. The check and the write are one change under the catalogue's lock.
void patch_shown_record(const ShownDisk& shown, uint32_t offset, const uint8_t* bytes,
                        uint32_t count);
void patch_shown_record(const ShownFile& shown, uint32_t offset, const uint8_t* bytes,
                        uint32_t count);
