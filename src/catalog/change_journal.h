// Replacing a disk's catalogue entry so that a kill, a hang-up or a failure at any moment
// leaves the old entry or the new one, never both and never neither. A small journal in the
// program folder says what is under way; the next start, or the next change, completes it
// or takes it back. Nothing here draws: names of dropped file records go to a callback.
#pragma once

#include "catalog/records.h"
#include "catalog/store.h"

#include <cstdint>
#include <string>
#include <vector>

enum class JournalState : uint16_t {
    // New file records of the disk may be stored; the old entry is still the catalogue's.
    PREPARED = 1,
    // The new disk record is decided: it goes in, the old entry goes out.
    COMMITTED = 2,
};

// One replacement of disk_id's entry.
struct DiskReplacement {
    JournalState state = JournalState::PREPARED;
    char disk_id[DISK_ID_SIZE] = "";
    // The records the new entry replaces, by record number: the disk record in use (or
    // NO_RECORD) and the file records in use, rising.
    uint32_t old_disk_record = NO_RECORD;
    std::vector<uint32_t> old_files;
    // Set when the old entry is that of another ID, which disk_id takes over (a rename);
    // empty when the old entry is disk_id's own.
    char renamed_from[DISK_ID_SIZE] = "";
    // Set once committed: where the new disk record goes, and its bytes; NO_RECORD and no
    // bytes when the disk is removed.
    uint32_t new_disk_slot = NO_RECORD;
    uint8_t new_disk[DISK_RECORD_SIZE] = {};
    // The file records stored uncommitted for the new entry, by record number, rising: the
    // commit makes them the disk's.
    std::vector<uint32_t> new_files;
    // Read from a journal of the earlier layout, whose new records were stored in use: a
    // take-back then knows them only as the disk's records in use that are not old ones.
    bool new_files_in_use = false;
    // Each step waits until the medium holds it. A change that replaces nothing may go
    // without: a kill still leaves it whole or undone, and only a power cut could stop it
    // part-way, as it could any write the system had not yet put on the medium.
    bool wait_for_medium = true;
};

// The journal's bytes; decoding refuses anything but a whole, well-formed journal.
std::vector<uint8_t> encode_journal(const DiskReplacement& change);
bool decode_journal(const uint8_t* bytes, size_t length, DiskReplacement& change);

// The old entry of disk_id as the catalogue holds it now: its disk record in use and its
// file records in use, IDs compared without case.
DiskReplacement describe_disk_entry(const char* disk_id);

// Starts a replacement: any change left unfinished is settled first, then the journal is
// written. From here on file records stored uncommitted for the disk are taken back unless
// committed.
void begin_disk_replacement(DiskReplacement& change);
// Puts `record` in as the disk's record, makes the change's new file records live and drops
// the old entry, each dropped file's name handed to show_name. The journal goes once all is
// in place. At no moment does a file record in use lack its disk record, or a disk have two.
void commit_disk_replacement(DiskReplacement& change, const DiskRecord& record,
                             FileNameShown show_name);
// Drops the disk's whole entry, its disk record and the file records of `change` (as
// describe_disk_entry gives them), in one journalled step: the files go first, so that a
// kill leaves no file without its disk, and the next start finishes what a kill began.
void commit_disk_removal(DiskReplacement& change, FileNameShown show_name);
// Takes back the file records stored for the disk since begin (those of exactly its ID that
// are uncommitted); the old entry stays, every record of it.
void roll_back_disk_replacement(const DiskReplacement& change, FileNameShown show_name);

enum class Recovery {
    NOTHING,     // no journal
    ROLLED_BACK, // a change that had not been committed was taken back
    COMPLETED,   // a committed change was put in place
    DISCARDED,   // the journal was damaged and has been set aside; the files are as they are
    IN_USE,      // the change of another program that is still running: left to it
};
// Completes or takes back a change left unfinished. Disk failures go to report_disk_error.
Recovery settle_unfinished_change(FileNameShown show_name);
// Whether a change left unfinished is committed, so that the next settling puts it in place;
// false when there is none, or none that can be read.
bool unfinished_change_committed();
// Moves the journal out of the way under a dated name in the program folder, which it
// returns: for one that can be neither completed nor taken back.
std::string set_journal_aside();
