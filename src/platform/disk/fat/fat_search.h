// Find First on a FAT volume: the entries of one directory that match a pattern and an
// attribute mask, in on-disk order.
#pragma once

#include "platform/disk/fat/fat_volume.h"
#include "platform/disk/medium/dos_types.h"

#include <string>
#include <vector>

// `pattern` is a DOS path whose last name may hold wildcards ("\DIR\*.*").
// DOS_ERR_PATH_NOT_FOUND when its directory does not exist. `long_names`, when given,
// receives the long name of each entry found (empty for none), in step with `found`.
DosError fat_search(FatVolume& volume, const char* pattern, uint8_t mask,
                    std::vector<DosFindData>& found,
                    std::vector<std::string>* long_names = nullptr);
