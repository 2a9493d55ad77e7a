// tamsolin remove: disks taken out of the catalogue with their files, content hashes and
// remembered sources, as F8 in the disk list takes them, with no questions.
#pragma once

#include <string>
#include <vector>

struct RemoveOptions {
    bool marker = false;          // also take the marker off a writable remembered image
    std::vector<std::string> ids; // the disks
};

// Returns the exit code: 0 when every disk went, 1 when one was not in the catalogue or
// failed, 2 for a word that is no disk ID.
int run_remove_verb(const RemoveOptions& options);
