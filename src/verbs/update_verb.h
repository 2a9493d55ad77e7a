// tamsolin update: registered disks read anew from their sources with Update's rules, the
// comments of the files that stayed kept, with no questions and no screen.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct UpdateOptions {
    std::optional<std::string> comment; // UTF-8; none keeps each disk's comment
    bool all = false;                   // every disk with a remembered source
    bool descriptions = false;          // comments of new files from DESCRIPT.ION
    bool archives = false;              // the members of every archive into the index
    std::vector<std::string> words;     // disk IDs or the host paths of sources
};

// Returns the exit code: 0 when every disk is up to date, 1 when one was skipped or failed,
// 2 for a comment the catalogue cannot take.
int run_update_verb(const UpdateOptions& options);
