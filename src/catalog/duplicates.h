// Files that stand on more than one disk, and disks whose files are all the same: grouped by
// name, size and date, or by content where a hash was taken (a file without one is grouped
// by name and says so; empty files are in no group by content).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

enum class DuplicateBy { NAME, CONTENT };

struct CatalogueFile {
    std::string disk_id; // upper case
    std::string dir_path;
    std::string name;
    uint32_t size = 0;
    uint16_t date = 0;
    bool hashed = false; // a content hash of it is in the side file
    uint64_t hash = 0;
};

struct DuplicateFileGroup {
    // By disk, folder and name. In a grouping by content a member without a hash joined the
    // group by its name, size and date.
    std::vector<CatalogueFile> files;
};

struct DuplicateDiskGroup {
    std::vector<std::string> disk_ids; // in order
    size_t files_per_disk = 0;
    std::vector<uint64_t> bytes_of_disk; // the sizes of each disk's files, added up
};

struct DuplicateReport {
    std::vector<DuplicateDiskGroup> disks;
    // Groups spanning at least two disks, except those lying wholly on the disks of one disk
    // group, which that group already says. Ordered by name, size and date of the first
    // member.
    std::vector<DuplicateFileGroup> files;
};

// whole_disks: the disks that all their files are given of, which alone may form disk
// groups; every disk when null.
DuplicateReport find_duplicates(const std::vector<CatalogueFile>& files, DuplicateBy by,
                                const std::unordered_set<std::string>* whole_disks = nullptr);

struct DuplicateCandidates;
// The files in use in QM_FILES.DAT, each with its hash from the side file when one fits:
// all of them, or only the candidates and every file of their whole disks.
std::vector<CatalogueFile> load_catalogue_files(const DuplicateCandidates* only = nullptr);

// The report over the whole catalogue, holding in memory a few bytes for each file and
// only the files that may be duplicates in full.
DuplicateReport find_catalogue_duplicates(DuplicateBy by);
