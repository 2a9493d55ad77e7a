// Registering a medium with no screen and no questions: New disk's steps with the answers
// given beforehand, for the command-line verbs. The medium stands for one source, an image
// file, a device or a folder, named by its host path.
#pragma once

#include "register/directory_scan.h"
#include "register/disk_marker.h"

#include "catalog/disk_sources.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SourceRequest {
    const char* disk_id; // 1 to 4 letters or digits, upper case
    const char* comment; // internal code page, at most DISK_COMMENT_MAX characters
    bool write_marker;   // false leaves the source as it is
    bool replace;        // a disk in the catalogue under this ID goes first
    std::string path;    // the absolute host path the medium stands for
    // A batch keeps the sources it registers here, for the caller to remember them many at
    // a time; they count as remembered meanwhile. Null: each is remembered at once.
    std::vector<DiskSource>* unsaved = nullptr;
    // A copy of a registered disk's image at another place is registered too.
    bool copies = false;
    // Content hashes and descriptions; the comments a replace keeps are added to it.
    ScanOptions scan{};
    ScanMedium medium = current_medium(); // what the steps read and write
};

enum class SourceOutcome {
    REGISTERED,
    ALREADY_REGISTERED, // as known_id, by its marker or by the remembered source
    COPY,               // the same bytes as known_id's image at known_path
    CHANGED,            // known_id's remembered source, changed since it was read
    ID_TAKEN,           // another disk has the ID, and replacing it was not asked for
    FAILED,             // nothing of the source stays in the catalogue
};

enum class MarkerState {
    WRITTEN,
    NOT_ASKED,       // the caller asked for none
    READ_ONLY,       // the source may not be changed, so none was written
    WRITE_PROTECTED, // the drive refused the write
    NOT_WRITTEN,     // the create failed without a device error (a full root directory)
};

// The step a failure came in, for the caller's message.
enum class RegisterStep { CHECKING, MARKER, SCAN, DISK_RECORD };

struct SourceResult {
    SourceOutcome outcome = SourceOutcome::FAILED;
    char known_id[MARKER_ID_SIZE] = "";
    bool known_by_marker = false;
    std::string known_path; // COPY, CHANGED: the remembered source of known_id
    MarkerState marker = MarkerState::NOT_ASKED;
    uint32_t files = 0;
    RegisterStep step = RegisterStep::CHECKING; // where a failure came
    std::string problem; // what the steps themselves found wrong; empty for a disk error
    std::optional<DiskError> failure; // the disk failure that ended a source FAILED
    bool remembered = true;           // the source's line in QM_SOURCES.TXT was written
    ScanFindings findings;            // of the scan of a source registered
};

// Registers the source under request.disk_id. Disk errors and other failures do not come
// out: they end this source only, a disk error kept in the result's failure, and what it
// had stored goes again. A failure after the commit was written leaves it registered.
SourceResult register_source(const SourceRequest& request, const ScanProgress& progress);
