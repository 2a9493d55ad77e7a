// Reading drive A: through the DOS file services as the program does: the directory walk and
// whole files, for comparison with what mtools lists and reads.
#pragma once

#include "support/fat_tools.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Walks drive A: from `dir` ("" for the root) depth-first as the directory scan does,
// searches nested, into the form mdir_tree gives.
void walk(const std::string& dir, std::map<std::string, std::vector<ListedEntry>>& tree);
// A file of drive A: ("A:\DIR\NAME"), read in blocks of `block` bytes.
std::string read_drive_file(const std::string& path, uint32_t block);
