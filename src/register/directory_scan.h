// The directory scan: one FileRecord in QM_FILES.DAT for every file of the diskette in
// the current drive, depth-first in directory order, with a window showing each name, or
// with each name told to a caller that has no screen.
#pragma once

#include "catalog/record_file.h"
#include "catalog/records.h"

#include <cstdint>
#include <functional>
#include <vector>

// A file comment kept over an Update, found again by directory and name.
struct SavedComment {
    char name[FILE_NAME_SIZE];
    char comment[FILE_COMMENT_SIZE];
    char dir_path[DIR_PATH_SIZE];
};

enum class ScanOutcome : uint8_t {
    COMPLETE,
    // A disk error or an Abort ended the walk; the records stored so far stay.
    INTERRUPTED,
};

// A subdirectory whose path with drive is longer than this is not entered.
constexpr int SCAN_PATH_MAX = 64;

// What a scan tells as it goes; any member may be empty.
struct ScanProgress {
    std::function<void(const char* disk_id)> begins; // QM_FILES.DAT is open, the walk starts
    std::function<void(const char* name)> file;      // a file is about to be stored
    std::function<void()> ends;                      // the walk is over, however it ended
    // A file's record is in, at this record number, not yet committed.
    std::function<void(uint32_t record_number)> stored;
};

// Scans the whole diskette for disk_id. New files get an empty comment, or the first
// matching comment of `saved` (Update). Their records are stored uncommitted, so no reader
// takes them for the disk's until a commit makes them so. An abandoned scan ends only the scan: the
// progress is told that it ended and ScanOutcome::INTERRUPTED comes back, as it does when a folder
// could not be read, for the caller to tell the user what it means.
ScanOutcome scan_disk_with(const char* disk_id, const ScanProgress& progress,
                           const SavedComment* saved = nullptr, int saved_count = 0);
// The same with the progress window of the menu program: "Registering disk: " and each name;
// the numbers of the records stored are added to `stored` when one is given.
ScanOutcome scan_disk(const char* disk_id, const SavedComment* saved = nullptr, int saved_count = 0,
                      std::vector<uint32_t>* stored = nullptr);
// Stores the files of directory `dir` ("A:" for the root, "A:\GAMES" below) and of its
// subdirectories through the open `files`, telling each name to the progress of the scan
// running. A level whose buffers cannot be had is left out silently.
void scan_directory(RecordFile& files, const char* disk_id, const char* dir,
                    const SavedComment* saved, int saved_count);
// The comment of the first entry whose dir_path and name equal these exactly, or "".
const char* saved_comment_for(const char* name, const char* dir_path, const SavedComment* saved,
                              int saved_count);
