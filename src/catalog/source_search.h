// Finding remembered images that were moved: the files under the folders a user names,
// each read only as far as a match needs, once for all the disks looked for.
#pragma once

#include "catalog/disk_sources.h"

#include <optional>
#include <string>
#include <vector>

struct SearchCandidate {
    std::string path;
    bool looked_at = false; // identity read
    std::optional<SourceIdentity> identity = std::nullopt;
    bool hashed = false; // content read
    std::optional<uint64_t> content = std::nullopt;
    bool taken = false; // found for a disk already
};

struct SourceSearch {
    std::vector<SearchCandidate> candidates;
};

// The files under the folders, leaving out the places of remembered sources still as they
// were remembered: those stand for their own disks.
SourceSearch start_source_search(const std::vector<std::string>& folders,
                                 const std::vector<DiskSource>& unchanged_sources);
// A file under the folders with the content of the source: the same image bytes (a
// compressed copy too) when the content is remembered, else the same size, times and
// leading bytes. Each file is found for one disk at most. nullopt when none is found.
std::optional<std::string> find_moved_source(SourceSearch& search, const DiskSource& source);
