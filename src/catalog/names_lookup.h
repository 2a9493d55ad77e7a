// The details of one file record at a time, for a list that shows those of the row under its
// cursor: where each record's entry lies in QM_NAMES.DAT is learnt in one pass over the side
// file, made again after any change of the catalogue, and each look-up reads the record and
// its entry alone. A catalogue without the side file costs no read at all.
#pragma once

#include "catalog/long_names.h"
#include "catalog/shown_records.h"
#include "catalog/side_file.h"

#include <cstdint>

struct NamesLookup {
    bool learnt = false;
    uint64_t change_count = 0; // the catalogue's when the places were learnt
    SidePlaces places;
};

// The details of the shown file, when its slot still holds it and the catalogue keeps them;
// false otherwise. `change_count` is the one the caller's view noted: the places are learnt
// again when it differs from the one they were learnt at. Failures are disk errors.
bool shown_file_details(NamesLookup& lookup, uint64_t change_count, const ShownFile& shown,
                        FileDetails& details);
// Whether the next look-up reads the whole side file to learn the places first: not when they
// are learnt for this change count, nor when the catalogue keeps no long names.
bool names_pass_due(const NamesLookup& lookup, uint64_t change_count);
