// tamsolin members: the indexed members of one disk's archives, or of one of them.
#pragma once

#include "formats/table_output.h"

#include <optional>
#include <string>

struct MembersOptions {
    TableFormat format = TableFormat::TEXT;
    std::string disk;                   // the disk ID
    std::optional<std::string> archive; // "\GAMES\DOOM.ZIP" (UTF-8); every archive when empty
};

// 0 when the list was written; 1 when the disk is not in the catalogue, has no index, the
// archive named is not among its indexed ones, or the catalogue could not be read; 2 for an
// ID or a path the catalogue cannot take.
int run_members_verb(const MembersOptions& options);
