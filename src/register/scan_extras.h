// What the command-line register may ask of a scan besides the records: a content hash of
// every file, and comments from the folders' DESCRIPT.ION. The menu program's scans do
// neither; a caller switches them on for its scans and collects what they found.
#pragma once

#include "catalog/content_hashes.h"
#include "catalog/records.h"
#include "platform/disk/medium/dos_types.h"
#include "register/descriptions.h"

#include <map>

#include <string>
#include <vector>

struct ScanExtras {
    bool content_hashes = false;
    bool descriptions = false;
};

// A description that was not taken: the file's path on the disk ("\GAMES\X.EXE") and the
// first character the internal code page cannot hold.
struct RefusedDescription {
    std::string path;
    char32_t refused = 0;
};

struct ScanHarvest {
    std::vector<ContentHash> hashes;         // of the files read whole, once collected
    std::vector<std::string> unhashed;       // paths of files that could not be read
    std::vector<RefusedDescription> refused; // descriptions left out
    // Each folder's DESCRIPT.ION as read once in the scan, by folder ("A:", "A:\GAMES").
    std::map<std::string, std::vector<FileDescription>> folders;
};

// Read by every scan; empty unless a caller asked for something.
extern ScanExtras scan_extras;
// Filled as scans store records; the caller empties it before a scan whose findings it wants
// on their own.
extern ScanHarvest scan_harvest;

// The comment a new record of folder `dir` gets from the folder's DESCRIPT.ION, in the
// internal code page and cut to fit; empty when there is none or it was refused.
std::string described_comment(const char* dir, const FileRecord& record);

enum class DiskDescription { NONE, TAKEN, REFUSED };
// The disk comment from FILE_ID.DIZ in the root of the diskette in the current drive.
DiskDescription read_disk_description(std::string& comment, char32_t& refused);

// Notes the file of a record just stored from folder `dir` ("A:" or "A:\GAMES"), as the
// search found it, to be hashed.
void note_file_to_hash(const char* dir, const FileRecord& record, const DosFindData& entry);
// Starts hashing the files noted since the last call, all in one look at the current drive;
// the reading goes on while the caller does other work. A hashing never collected is
// dropped by the next.
void hash_noted_files();
void forget_noted_files();
// Waits for the hashing started last and puts what it found into scan_harvest: the hashes,
// and the files that could not be read whole, which cost the disk only their hashes.
void collect_file_hashes();
