#include "platform/disk/fat/fat_media_geometry.h"

#include "platform/base/little_endian.h"
#include "platform/disk/fat/fat_boot.h"

namespace {

constexpr uint16_t SECTOR_BYTES = 512;
constexpr uint16_t RESERVED_SECTORS = 1;
constexpr uint8_t FAT_COPIES = 2;

constexpr MediaGeometry LAYOUTS[] = {
    {0xFE, 320, 1, 64, 1, 8, 1},  // 160 KB: one side, 8 sectors per track
    {0xFC, 360, 1, 64, 2, 9, 1},  // 180 KB: one side, 9 sectors per track
    {0xFF, 640, 2, 112, 1, 8, 2}, // 320 KB: two sides, 8 sectors per track
    {0xFD, 720, 2, 112, 2, 9, 2}, // 360 KB: two sides, 9 sectors per track
};

} // namespace

const MediaGeometry* media_byte_geometry(uint8_t media, uint64_t image_bytes) {
    for (const MediaGeometry& layout : LAYOUTS) {
        if (layout.media == media && uint64_t{layout.total_sectors} * SECTOR_BYTES == image_bytes) {
            return &layout;
        }
    }
    return nullptr;
}

void store_parameter_block(const MediaGeometry& geometry, uint8_t* boot) {
    store_16(boot + BPB_BytsPerSec, SECTOR_BYTES);
    boot[BPB_SecPerClus] = geometry.sectors_per_cluster;
    store_16(boot + BPB_RsvdSecCnt, RESERVED_SECTORS);
    boot[BPB_NumFATs] = FAT_COPIES;
    store_16(boot + BPB_RootEntCnt, geometry.root_entries);
    store_16(boot + BPB_TotSec16, geometry.total_sectors);
    boot[BPB_Media] = geometry.media;
    store_16(boot + BPB_FATSz16, geometry.fat_sectors);
    store_16(boot + BPB_SecPerTrk, geometry.sectors_per_track);
    store_16(boot + BPB_NumHeads, geometry.heads);
    store_32(boot + BPB_HiddSec, 0);
}
