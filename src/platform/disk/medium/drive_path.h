// DOS paths on a drive, without the letter and colon: "\DIR\FILE.TXT". Both separators
// are accepted; a path without a leading separator starts at the root as well, since the
// drives keep no current directory.
#pragma once

#include <string>
#include <vector>

// The names along the path; an empty list is the root itself.
std::vector<std::string> drive_path_parts(const char* path);
