// The sectors of a drive's medium kept between accesses while the medium stays the same,
// so that the boot sector, the FAT and the directories are read from it once, not at every
// look at the drive. Whether it is the same is asked of the medium at each access (its
// identity, and for a block device its boot sector read again); a medium that is written,
// or opened to be written, loses its cache.
#pragma once

#include "platform/disk/medium/sector_device.h"

#include <memory>

// Sectors a drive keeps at most.
constexpr uint32_t MEDIUM_CACHE_UNITS = 8192;

// The device of one access to `drive`, reading through the drive's cache. A device opened
// for writing, or one that cannot tell its identity, is returned as it is (and the cache of
// a device opened for writing is dropped).
std::unique_ptr<SectorDevice> cached_device(int drive, std::unique_ptr<SectorDevice> device);
// Drops every drive's cache; a device still reading through one reads its medium directly.
void reset_medium_caches();
