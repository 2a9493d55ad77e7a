// The medium the registration steps read: the diskette in a drive of the menu program, or a
// source a verb opened in a medium slot (platform/disk/medium/drive_number.h).
#pragma once

#include <cstdint>
#include <string>

struct ScanMedium {
    int16_t drive = 1; // 1 for A:, or a medium slot
};
// The drive in use, as the menu program's steps read it.
ScanMedium current_medium();
// The text that begins the medium's paths: "A:".
std::string medium_root(const ScanMedium& medium);
