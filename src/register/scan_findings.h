// What a scan is asked to do besides storing the records, and what it found: its outcome, the
// content hashes, the files that could not be read, the descriptions left out. A new kind of
// finding (long names, times, archive members) is one more member here, filled by the walk.
#pragma once

#include "catalog/content_hashes.h"
#include "catalog/records.h"
#include "catalog/side_file.h"
#include "platform/disk/hash/file_content_hash.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/dos_types.h"
#include "register/archive_scan.h"
#include "register/descriptions.h"
#include "register/scan_medium.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A file comment kept over an Update, found again by directory and name.
struct SavedComment {
    char name[FILE_NAME_SIZE];
    char comment[FILE_COMMENT_SIZE];
    char dir_path[DIR_PATH_SIZE];
};

struct ScanOptions {
    bool content_hashes = false; // every file read whole for a hash of its bytes
    bool descriptions = false;   // comments from each folder's DESCRIPT.ION
    // The members of every archive into the member index, which a disk that has one gets in
    // every scan anyway.
    bool archive_members = false;
    // Comments kept over an Update or a replace; a file found here keeps its comment.
    const SavedComment* saved = nullptr;
    int saved_count = 0;
};

enum class ScanOutcome : uint8_t {
    COMPLETE,
    // A disk error or an Abort ended the walk; the records stored so far stay.
    INTERRUPTED,
};

// A description that was not taken: the file's path on the disk ("\GAMES\X.EXE") and the
// first character the internal code page cannot hold.
struct RefusedDescription {
    std::string path;
    char32_t refused = 0;
};

// The hashing a scan started after its walk, and the files it reads.
struct PendingHashes {
    DriveHashingJob job;
    std::vector<ContentHash> files;
};

struct ScanFindings {
    ScanOutcome outcome = ScanOutcome::COMPLETE;
    std::optional<DiskError> failure;        // the disk failure that ended the walk, when one did
    std::vector<ContentHash> hashes;         // of the files read whole, once collected
    std::vector<std::string> unhashed;       // paths of files that could not be read
    std::vector<RefusedDescription> refused; // descriptions left out
    // The reading of the files, under way until collect_file_hashes waits for it.
    PendingHashes hashing;
    // Each folder's DESCRIPT.ION as read once in the walk, by folder ("A:", "A:\GAMES").
    std::map<std::string, std::vector<FileDescription>> folders;
    // The files stored and not yet hashed, with where they lie on the drive.
    std::vector<ContentHash> files_to_hash;
    std::vector<FileToHash> places_to_hash;
    // Each stored file's long name, long folder path, time and attributes, and the volume's
    // label and serial, for the side files: stored by the scan before any commit.
    std::vector<SideEntry> details;
    VolumeIdentity volume;
    // Whether the disk's archives go into the member index, and those the walk stored.
    bool index_archives = false;
    std::vector<NotedArchive> archives;
};
