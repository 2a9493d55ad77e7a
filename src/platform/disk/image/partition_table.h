// Hard-disk images: a master boot record before the volumes. The first FAT12/FAT16 primary
// partition is read as the medium, through a sector device that sees only that partition.
#pragma once

#include "platform/disk/medium/sector_device.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

enum class PartitionFinding {
    NOT_A_TABLE, // the sector holds no partition table: the medium is something else
    FOUND,
    REFUSED, // a table whose partitions cannot be read as a diskette: why is in `reason`
};

struct PartitionLookup {
    PartitionFinding finding = PartitionFinding::NOT_A_TABLE;
    uint64_t offset = 0; // bytes from the start of the medium
    uint64_t bytes = 0;
    std::string reason;
};

// Looks at the first sector of a medium of `medium_bytes` that holds no FAT volume itself.
PartitionLookup find_fat_partition(std::span<const uint8_t> first_sector, uint64_t medium_bytes);

// The primary partitions a table holds, numbered 1 to 4 as fdisk numbers them.
constexpr int PARTITION_NUMBER_MOST = 4;
// Partition `number` of the table in the first sector, when it is FAT12 or FAT16; an
// extended or FAT32 one, an empty entry or a sector that holds no table is refused with
// the reason.
PartitionLookup find_numbered_partition(std::span<const uint8_t> first_sector,
                                        uint64_t medium_bytes, int number);

// The partition of `whole` from `offset` for `bytes` (both whole sectors) as a medium of its
// own: transfers are moved by the offset and refused past the partition's end.
std::unique_ptr<SectorDevice> partition_device(std::unique_ptr<SectorDevice> whole, uint64_t offset,
                                               uint64_t bytes);
