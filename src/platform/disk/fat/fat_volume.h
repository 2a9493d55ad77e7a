// A FAT12 or FAT16 volume on a sector device: the geometry from its boot sector,
// one cached sector window for the FAT and the directories, and the cluster chains.
#pragma once

#include "platform/disk/fat/fat_media_geometry.h"
#include "platform/disk/medium/drive_medium.h"
#include "platform/disk/medium/sector_device.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class FatType { FAT12, FAT16 };

struct FatVolume {
    std::unique_ptr<SectorDevice> device;
    int drive; // 1 = A:, for critical errors
    FatType type;
    uint32_t bytes_per_sector;
    uint32_t sectors_per_cluster;
    uint32_t fat_first_sector;
    uint32_t fat_sectors; // of one copy
    uint32_t fat_count;
    uint32_t root_first_sector;
    uint32_t root_sectors;
    uint32_t root_entries;
    uint32_t data_first_sector;
    uint32_t cluster_count; // clusters 2 .. cluster_count + 1 exist
    uint32_t total_sectors;
    // Set when the boot sector has no parameter block and the media byte gave the layout.
    const MediaGeometry* assumed_geometry;
    std::vector<uint8_t> window;
    uint32_t window_sector;
    bool window_valid;
    bool window_dirty;
};

constexpr uint32_t FAT_FIRST_CLUSTER = 2;

// Reads the boot sector and takes the geometry from it; false when the medium holds no
// FAT12/FAT16 volume. Raises device errors for failed reads.
bool fat_mount(FatVolume& volume, std::unique_ptr<SectorDevice> device, int drive);

// Whole-sector transfers, bypassing the window. Failures go to the critical-error handler
// (general failure); Retry repeats the transfer.
void fat_read_sectors(FatVolume& volume, uint32_t sector, uint32_t count, uint8_t* out);
// The same for a file's data, which a cache of the medium need not keep.
void fat_read_data_sectors(FatVolume& volume, uint32_t sector, uint32_t count, uint8_t* out);
void fat_write_sectors(FatVolume& volume, uint32_t sector, uint32_t count, const uint8_t* data);

// The window holding `sector`; call fat_window_changed after writing into it.
uint8_t* fat_window(FatVolume& volume, uint32_t sector);
void fat_window_changed(FatVolume& volume);
// Writes a changed window back; a FAT sector goes to every FAT copy.
void fat_sync(FatVolume& volume);

uint32_t fat_get(FatVolume& volume, uint32_t cluster);
void fat_set(FatVolume& volume, uint32_t cluster, uint32_t value);
// True when a FAT value names a cluster of the volume (not free, bad, reserved or an end).
bool fat_in_volume(const FatVolume& volume, uint32_t value);
uint32_t fat_end_of_chain(const FatVolume& volume);

// The clusters of a chain in order. Ends at an end mark, at a value that names no cluster
// of the volume, and at a cluster already seen, so a damaged chain cannot loop.
std::vector<uint32_t> fat_chain(FatVolume& volume, uint32_t first);
// True when the chain from `first` ends at an end mark, not at a free, bad or reserved value,
// a cluster past the volume or one already seen.
bool fat_chain_is_whole(FatVolume& volume, uint32_t first);
void fat_free_chain(FatVolume& volume, uint32_t first);
// Takes a free cluster, marks it as the end of a chain and links `previous` (0: none) to
// it. Returns 0 when the volume is full.
uint32_t fat_allocate(FatVolume& volume, uint32_t previous);
uint32_t fat_free_clusters(FatVolume& volume);
uint32_t fat_cluster_sector(const FatVolume& volume, uint32_t cluster);
uint32_t fat_cluster_bytes(const FatVolume& volume);
