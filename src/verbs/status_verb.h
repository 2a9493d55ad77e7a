// tamsolin status: whether each registered disk's remembered source still holds what was
// catalogued, and where moved images went.
#pragma once

#include "formats/table_output.h"

#include <string>
#include <vector>

struct StatusOptions {
    TableFormat format = TableFormat::TEXT;
    std::vector<std::string> search; // folders to look for moved images in
    bool relocate = false;           // remember the new place of each moved image
    std::vector<std::string> ids;    // none: every registered disk
};

// Returns the exit code: 0 when the list was written (and the moves remembered), 1 when
// the catalogue could not be read or written, 2 for an ID that names no registered disk.
int run_status_verb(const StatusOptions& options);
