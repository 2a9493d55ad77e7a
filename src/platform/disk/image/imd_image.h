// ImageDisk (.IMD) sector dumps: an ASCII header ended by 1Ah, then one record per track
// (mode, cylinder, head, sector count, sector size code, the sector numbering map, optional
// cylinder and head maps, and one data record per sector). Decoded into a flat image in
// logical sector order: cylinder by cylinder, head by head, sectors by their number.
#pragma once

#include "platform/disk/image/memory_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// True when `head` begins as an ImageDisk file does.
bool imd_signature(std::span<const uint8_t> head);

// The image held by an ImageDisk file. Sectors the file does not hold, and sectors it holds
// as read with a data error, are unreadable in the image, never filled in. None when the
// file is cut short or inconsistent, mixes sector sizes, has sectors smaller than a memory
// image unit, or would decode to more than `limit` bytes.
std::optional<MemoryImage> imd_decode(std::span<const uint8_t> file, size_t limit);
