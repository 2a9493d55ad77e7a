// Updating a registered disk from a source named by its host path, with no screen and no
// questions: Update's steps and rules (the comments of files that stayed are kept, the disk
// comment too unless another is given) for the command-line verbs.
#pragma once

#include "register/directory_scan.h"
#include "register/disk_marker.h"

#include <cstdint>
#include <optional>
#include <string>

struct UpdateRequest {
    const char* disk_id; // a registered disk, upper case
    // The new disk comment in the internal code page; null keeps the disk's comment.
    const char* comment = nullptr;
    std::string path;                     // the absolute host path the medium stands for
    ScanOptions scan{};                   // content hashes and descriptions
    ScanMedium medium = current_medium(); // what the steps read and write
};

enum class UpdateOutcome {
    UPDATED,
    TOO_MANY_FILES, // more files than Update keeps the comments of; nothing changed
    OTHER_DISK,     // the source carries the marker of another disk; nothing changed
    FAILED,         // the disk's old entry stays, or the new one when it was in place
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::FAILED;
    uint32_t files = 0;   // of the new entry
    uint32_t added = 0;   // files by folder and name that the old entry did not have
    uint32_t removed = 0; // files of the old entry that are gone
    char marker_id[MARKER_ID_SIZE] = "";
    std::string problem; // what the steps themselves found wrong; empty for a disk error
    std::optional<DiskError> failure; // the disk failure that ended a disk FAILED
    bool remembered = true;           // the source's line in QM_SOURCES.TXT was written
    ScanFindings findings;            // of the scan of a disk updated
};

// Reads the medium anew as request.disk_id's entry, replaced in one
// journalled step. Disk errors do not come out: they end this disk only, kept in the
// result's failure, with the old entry kept.
UpdateResult update_source(const UpdateRequest& request, const ScanProgress& progress);
