// The files of host folder trees, for finding images that were moved.
#pragma once

#include <string>
#include <vector>

// The absolute paths of the regular files (links to them followed) in each folder and
// every folder below it, sorted; a folder that cannot be read is passed over.
std::vector<std::string> regular_files_under(const std::vector<std::string>& folders);
