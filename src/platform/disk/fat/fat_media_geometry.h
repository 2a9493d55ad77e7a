// The fixed layouts of the first PC diskettes (160 to 360 KB), whose boot sector carries no
// parameter block: the media byte that opens the FAT names the layout.
#pragma once

#include <cstdint>

struct MediaGeometry {
    uint8_t media;
    uint16_t total_sectors;
    uint8_t sectors_per_cluster;
    uint16_t root_entries;
    uint16_t fat_sectors;
    uint16_t sectors_per_track;
    uint16_t heads;
};

// The layout named by `media` when the image is exactly that layout's size; none otherwise.
const MediaGeometry* media_byte_geometry(uint8_t media, uint64_t image_bytes);

// Writes the layout as a parameter block into a 512-byte boot sector, the rest untouched.
void store_parameter_block(const MediaGeometry& geometry, uint8_t* boot);
