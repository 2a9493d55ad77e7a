// The framed window of the archive listing and its key loop.
#pragma once

#include "archive_headers/archive_entry.h"

#include <vector>

// Shows the rows (at least one) until Esc or a confirmed quit; puts back the screen under
// it. Shows "Not enough memory for this option !" when the screen cannot be saved.
void browse_archive_rows(const std::vector<ArchiveEntry>& rows);
