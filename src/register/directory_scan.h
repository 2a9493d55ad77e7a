// The directory scan: one FileRecord in QM_FILES.DAT for every file of the diskette in a
// drive, depth-first in directory order, with a window showing each name, or with each name
// told to a caller that has no screen. What it found besides comes back as ScanFindings.
#pragma once

#include "catalog/records.h"
#include "register/scan_findings.h"

#include <cstdint>
#include <functional>
#include <vector>

// A subdirectory whose path with drive is longer than this is not entered.
constexpr int SCAN_PATH_MAX = 64;

// What a scan tells as it goes; any member may be empty.
struct ScanProgress {
    std::function<void(const char* disk_id)> begins; // QM_FILES.DAT is open, the walk starts
    std::function<void(const char* name)> file;      // a file is about to be stored
    std::function<void()> ends;                      // the walk is over, however it ended
    // A file's record is in, at this record number, not yet committed.
    std::function<void(uint32_t record_number, const FileRecord& record)> stored;
};

// Scans the whole diskette of `medium` for disk_id. New files get an empty comment, or the
// first matching comment of options.saved (Update), or with options.descriptions the one
// their folder's DESCRIPT.ION gives. Their records are stored uncommitted, so no reader
// takes them for the disk's until a commit makes them so. An abandoned scan ends only the
// scan: the progress is told that it ended and the findings say INTERRUPTED, as they do when
// a folder could not be read, for the caller to tell the user what it means. With
// options.content_hashes a completed scan leaves the files being read in the findings, for
// collect_file_hashes.
ScanFindings scan_medium(const ScanMedium& medium, const char* disk_id, const ScanOptions& options,
                         const ScanProgress& progress);
// The current drive with the progress window of the menu program: "Registering disk: " and
// each name; the numbers of the records stored are added to `stored` when one is given.
ScanOutcome scan_disk(const char* disk_id, const SavedComment* saved = nullptr, int saved_count = 0,
                      std::vector<uint32_t>* stored = nullptr);
// The comment of the first entry whose dir_path and name equal these exactly, or "".
const char* saved_comment_for(const char* name, const char* dir_path, const SavedComment* saved,
                              int saved_count);
