// The files and disks that may be duplicates, found from 64-bit keys of every file in use:
// a few bytes a record in memory, however large the catalogue. Equal files always get equal
// keys, so every true group lies among the candidates; the keys of different files may
// collide, so the candidates are grouped again exactly by their full records.
#pragma once

#include "catalog/duplicates.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

struct DuplicateCandidates {
    // Indexed by record number in QM_FILES.DAT: the record shares its key with another.
    std::vector<bool> records;
    // Upper case: disks whose files as a whole may be those of another disk. Every file
    // of such a disk is a candidate, so that the disks can be compared whole.
    std::unordered_set<std::string> whole_disks;
};

DuplicateCandidates find_duplicate_candidates(DuplicateBy by);
