// The disks that the upkeep verbs (update, status) work on, from their command line: disk
// IDs, the host paths of sources, or every registered disk.
#pragma once

#include "catalog/disk_sources.h"

#include <optional>
#include <string>
#include <vector>

struct UpkeepTarget {
    std::string disk_id;
    // The source to read: the one named, or the one remembered; empty when neither.
    std::string path;
    std::optional<DiskSource> remembered;
};

// Every registered disk, in the order of QM_DISKS.DAT, each with its remembered source.
std::vector<UpkeepTarget> every_registered_disk();
// A word that is the ID of a registered disk, with its remembered source; nullopt for any
// other word.
std::optional<UpkeepTarget> registered_disk_named(const std::string& word);
// The registered disk a source at this host path stands for: the disk its marker names,
// the disk remembered at this path, or the disk whose remembered image has the same bytes.
// nullopt when it is none of them. Puts the source in drive A:.
std::optional<UpkeepTarget> registered_disk_of_source(const std::string& path);
