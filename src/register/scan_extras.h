// What a scan may do besides the records, asked for by its options: a content hash of every
// file, and comments from the folders' DESCRIPT.ION. The menu program's scans do neither;
// the command-line verbs ask for them and keep or tell what the findings hold.
#pragma once

#include "catalog/records.h"
#include "platform/disk/medium/dos_types.h"
#include "register/scan_findings.h"

#include <string>

// The comment a new record of folder `dir` gets from the folder's DESCRIPT.ION, in the
// internal code page and cut to fit; empty when there is none or it was refused (which the
// findings keep).
std::string described_comment(const char* dir, const FileRecord& record, ScanFindings& findings);

enum class DiskDescription { NONE, TAKEN, REFUSED };
struct DiskDescriptionFinding {
    DiskDescription found = DiskDescription::NONE;
    std::string comment;  // TAKEN: in the internal code page, cut to fit
    char32_t refused = 0; // REFUSED: the first character the code page cannot hold
};
// The disk comment from FILE_ID.DIZ in the root of the diskette of `medium`.
DiskDescriptionFinding read_disk_description(const ScanMedium& medium);

// Notes the file of a record just stored from folder `dir` ("A:" or "A:\GAMES"), as the
// search found it, to be hashed.
void note_file_to_hash(const char* dir, const FileRecord& record, const DosFindData& entry,
                       ScanFindings& findings);
// Starts hashing the files noted, all in one look at the drive of `medium`; the reading goes
// on while the caller does other work.
void hash_noted_files(const ScanMedium& medium, ScanFindings& findings);
// Waits for the hashing the findings hold and puts what it found into them: the hashes, and
// the files that could not be read whole, which cost the disk only their hashes.
void collect_file_hashes(ScanFindings& findings);
