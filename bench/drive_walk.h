// The walk of drive A: the benchmarks time: depth-first as the directory scan does,
// searches nested.
#pragma once

#include "platform/disk/dos/dos_files.h"

#include <string>

// The files below `dir` ("A:" for the root), folders not counted.
inline long walk_files(const std::string& dir) {
    constexpr uint8_t SCAN_MASK = 0x36;
    long files = 0;
    DosFindData found{};
    std::string pattern = dir + "\\*.*";
    for (int result = dos_find_first(pattern.c_str(), SCAN_MASK, found); result == DOS_OK;
         result = dos_find_next(found)) {
        std::string name = found.name;
        if (!(found.attributes & ATTR_DIRECTORY)) {
            ++files;
        } else if (name != "." && name != "..") {
            files += walk_files(dir + "\\" + name);
        }
    }
    return files;
}
