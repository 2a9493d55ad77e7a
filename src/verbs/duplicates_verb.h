// tamsolin duplicates: the files that stand on more than one disk, and the disks whose files
// are all the same, for scripts.
#pragma once

#include "catalog/duplicates.h"
#include "formats/table_output.h"

struct DuplicatesOptions {
    DuplicateBy by = DuplicateBy::NAME;
    TableFormat format = TableFormat::TEXT;
};

// One row per member of a group: each disk of a group of whole disks (its size the bytes of
// its files), then each file of a group of files. Returns the exit code: 0 when the list
// was written, 1 when the catalogue could not be read or the list not written.
int run_duplicates_verb(const DuplicatesOptions& options);
