#include "platform/disk/fat/fat_volume.h"

#include "platform/base/little_endian.h"
#include "platform/disk/fat/fat_boot.h"
#include "platform/disk/fat/fat_media_geometry.h"
#include "platform/host/system.h"

namespace {

constexpr uint32_t MIN_SECTOR = SECTOR_DEVICE_UNIT;
constexpr uint32_t DIR_ENTRY_BYTES = 32;
// Cluster counts decide the FAT type; FAT32 starts at 65525.
constexpr uint32_t FAT12_MAX_CLUSTERS = 4084;
constexpr uint32_t FAT16_MAX_CLUSTERS = 65524;

bool is_power_of_two(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// One pass of a transfer; false on a failure the user may retry (an I/O error, or the
// medium ends before the volume does).
enum class Transfer { READ, READ_ONCE, WRITE };

bool transfer(FatVolume& volume, Transfer kind, uint32_t sector, uint32_t count, uint8_t* bytes) {
    size_t length = static_cast<size_t>(count) * volume.bytes_per_sector;
    uint64_t offset = uint64_t{sector} * volume.bytes_per_sector;
    switch (kind) {
    case Transfer::WRITE:
        return volume.device->write(offset, {bytes, length});
    case Transfer::READ_ONCE:
        return volume.device->read_once(offset, {bytes, length});
    case Transfer::READ:
        break;
    }
    return volume.device->read(offset, {bytes, length});
}

void transfer_or_ask(FatVolume& volume, Transfer kind, uint32_t sector, uint32_t count,
                     uint8_t* bytes) {
    while (!transfer(volume, kind, sector, count, bytes)) {
        device_error(CRIT_GENERAL_FAILURE, volume.drive);
    }
}

// Checks the parameter block and fills the geometry; false when it makes no sense.
bool take_parameter_block(FatVolume& volume, const uint8_t* boot) {
    uint32_t bytes = load_16(boot + BPB_BytsPerSec);
    uint32_t per_cluster = boot[BPB_SecPerClus];
    uint32_t reserved = load_16(boot + BPB_RsvdSecCnt);
    uint32_t fats = boot[BPB_NumFATs];
    uint32_t root_entries = load_16(boot + BPB_RootEntCnt);
    uint32_t total = load_16(boot + BPB_TotSec16);
    if (total == 0) {
        total = load_32(boot + BPB_TotSec32);
    }
    uint32_t fat_size = load_16(boot + BPB_FATSz16);
    if (bytes < 512 || bytes > 4096 || !is_power_of_two(bytes)) {
        return false;
    }
    if (!is_power_of_two(per_cluster) || reserved == 0 || fats == 0 || fats > 4) {
        return false;
    }
    if (root_entries == 0 || fat_size == 0 || boot[BPB_Media] < 0xF0) {
        return false; // FAT32 has no fixed root; media bytes are F0h or F8h-FFh
    }
    uint32_t root_sectors = (root_entries * DIR_ENTRY_BYTES + bytes - 1) / bytes;
    uint64_t system_sectors = uint64_t{reserved} + uint64_t{fats} * fat_size + root_sectors;
    if (system_sectors >= total) {
        return false;
    }
    uint32_t clusters = static_cast<uint32_t>((total - system_sectors) / per_cluster);
    if (clusters == 0 || clusters > FAT16_MAX_CLUSTERS) {
        return false;
    }
    volume.type = clusters <= FAT12_MAX_CLUSTERS ? FatType::FAT12 : FatType::FAT16;
    // A FAT too small for the clusters would send lookups past its end: trust the FAT.
    uint64_t fat_bytes = uint64_t{fat_size} * bytes;
    uint64_t addressable =
        volume.type == FatType::FAT12 ? fat_bytes * 2 / 3 : fat_bytes / 2; // entries
    if (addressable < FAT_FIRST_CLUSTER + 1) {
        return false;
    }
    if (clusters > addressable - FAT_FIRST_CLUSTER) {
        clusters = static_cast<uint32_t>(addressable - FAT_FIRST_CLUSTER);
    }
    volume.bytes_per_sector = bytes;
    volume.sectors_per_cluster = per_cluster;
    volume.fat_first_sector = reserved;
    volume.fat_sectors = fat_size;
    volume.fat_count = fats;
    volume.root_first_sector = reserved + fats * fat_size;
    volume.root_sectors = root_sectors;
    volume.root_entries = root_entries;
    volume.data_first_sector = static_cast<uint32_t>(system_sectors);
    volume.cluster_count = clusters;
    volume.total_sectors = total;
    return true;
}

// The geometry of a boot sector that opens as one does: old boot sectors lack the
// signature, so their jump and a sane parameter block are enough.
bool take_geometry(FatVolume& volume, const uint8_t* boot) {
    bool signed_sector = boot[BS_Signature] == 0x55 && boot[BS_Signature + 1] == 0xAA;
    bool jump = boot[BS_JmpBoot] == 0xEB || boot[BS_JmpBoot] == 0xE9 || boot[BS_JmpBoot] == 0xE8;
    return (signed_sector || jump) && take_parameter_block(volume, boot);
}

// The first diskettes have no parameter block: their FAT opens with the media byte and two
// FFh bytes, and the media byte with the image size names the layout.
bool take_media_geometry(FatVolume& volume, const uint8_t* boot, uint64_t image_bytes) {
    std::vector<uint8_t> fat(MIN_SECTOR);
    if (!transfer(volume, Transfer::READ, 1, 1, fat.data()) || fat[1] != 0xFF || fat[2] != 0xFF) {
        return false;
    }
    const MediaGeometry* layout = media_byte_geometry(fat[0], image_bytes);
    if (!layout) {
        return false;
    }
    std::vector<uint8_t> assumed(boot, boot + MIN_SECTOR);
    store_parameter_block(*layout, assumed.data());
    if (!take_parameter_block(volume, assumed.data())) {
        return false;
    }
    volume.assumed_geometry = layout;
    return true;
}

bool in_fat(const FatVolume& volume, uint32_t sector) {
    return sector >= volume.fat_first_sector &&
           sector < volume.fat_first_sector + volume.fat_sectors;
}

uint8_t fat_byte(FatVolume& volume, uint32_t offset) {
    uint8_t* window =
        fat_window(volume, volume.fat_first_sector + offset / volume.bytes_per_sector);
    return window[offset % volume.bytes_per_sector];
}

// Two FAT bytes as a little-endian word; they may lie in different sectors.
uint32_t fat_pair(FatVolume& volume, uint32_t offset) {
    const uint8_t bytes[2] = {fat_byte(volume, offset), fat_byte(volume, offset + 1)};
    return load_16(bytes);
}

void set_fat_byte(FatVolume& volume, uint32_t offset, uint8_t value) {
    uint8_t* window =
        fat_window(volume, volume.fat_first_sector + offset / volume.bytes_per_sector);
    window[offset % volume.bytes_per_sector] = value;
    fat_window_changed(volume);
}

} // namespace

bool fat_mount(FatVolume& volume, std::unique_ptr<SectorDevice> device, int drive) {
    volume.device = std::move(device);
    volume.drive = drive;
    volume.bytes_per_sector = MIN_SECTOR; // until the boot sector says otherwise
    volume.window_valid = false;
    volume.window_dirty = false;
    std::vector<uint8_t> boot(MIN_SECTOR);
    if (!transfer(volume, Transfer::READ, 0, 1, boot.data())) {
        if (volume.device->size() < MIN_SECTOR) {
            return false; // too short to hold a boot sector
        }
        transfer_or_ask(volume, Transfer::READ, 0, 1, boot.data());
    }
    volume.assumed_geometry = nullptr;
    if (!take_geometry(volume, boot.data())) {
        if (!take_media_geometry(volume, boot.data(), volume.device->size())) {
            return false;
        }
    }
    volume.window.assign(volume.bytes_per_sector, 0);
    return true;
}

void fat_read_sectors(FatVolume& volume, uint32_t sector, uint32_t count, uint8_t* out) {
    transfer_or_ask(volume, Transfer::READ, sector, count, out);
}

void fat_read_data_sectors(FatVolume& volume, uint32_t sector, uint32_t count, uint8_t* out) {
    transfer_or_ask(volume, Transfer::READ_ONCE, sector, count, out);
}

void fat_write_sectors(FatVolume& volume, uint32_t sector, uint32_t count, const uint8_t* data) {
    transfer_or_ask(volume, Transfer::WRITE, sector, count, const_cast<uint8_t*>(data));
}

uint8_t* fat_window(FatVolume& volume, uint32_t sector) {
    if (!volume.window_valid || volume.window_sector != sector) {
        fat_sync(volume);
        volume.window_valid = false;
        fat_read_sectors(volume, sector, 1, volume.window.data());
        volume.window_sector = sector;
        volume.window_valid = true;
    }
    return volume.window.data();
}

void fat_window_changed(FatVolume& volume) {
    volume.window_dirty = true;
}

void fat_sync(FatVolume& volume) {
    if (!volume.window_dirty) {
        return;
    }
    fat_write_sectors(volume, volume.window_sector, 1, volume.window.data());
    if (in_fat(volume, volume.window_sector)) {
        for (uint32_t copy = 1; copy < volume.fat_count; ++copy) {
            fat_write_sectors(volume, volume.window_sector + copy * volume.fat_sectors, 1,
                              volume.window.data());
        }
    }
    volume.window_dirty = false;
}

uint32_t fat_get(FatVolume& volume, uint32_t cluster) {
    if (volume.type == FatType::FAT16) {
        uint32_t offset = cluster * 2;
        return fat_pair(volume, offset);
    }
    // FAT12: 12 bits at cluster * 1.5; the two bytes may lie in different sectors.
    uint32_t offset = cluster + cluster / 2;
    uint32_t pair = fat_pair(volume, offset);
    return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
}

void fat_set(FatVolume& volume, uint32_t cluster, uint32_t value) {
    if (volume.type == FatType::FAT16) {
        set_fat_byte(volume, cluster * 2, static_cast<uint8_t>(value));
        set_fat_byte(volume, cluster * 2 + 1, static_cast<uint8_t>(value >> 8));
        return;
    }
    uint32_t offset = cluster + cluster / 2;
    value &= 0xFFF;
    if (cluster & 1) {
        uint8_t low = fat_byte(volume, offset);
        set_fat_byte(volume, offset, static_cast<uint8_t>((low & 0x0F) | ((value << 4) & 0xF0)));
        set_fat_byte(volume, offset + 1, static_cast<uint8_t>(value >> 4));
    } else {
        set_fat_byte(volume, offset, static_cast<uint8_t>(value));
        uint8_t high = fat_byte(volume, offset + 1);
        set_fat_byte(volume, offset + 1, static_cast<uint8_t>((high & 0xF0) | (value >> 8)));
    }
}

bool fat_in_volume(const FatVolume& volume, uint32_t value) {
    return value >= FAT_FIRST_CLUSTER && value < FAT_FIRST_CLUSTER + volume.cluster_count;
}

uint32_t fat_end_of_chain(const FatVolume& volume) {
    return volume.type == FatType::FAT12 ? 0xFFF : 0xFFFF;
}

std::vector<uint32_t> fat_chain(FatVolume& volume, uint32_t first) {
    std::vector<uint32_t> chain;
    std::vector<bool> seen(FAT_FIRST_CLUSTER + volume.cluster_count, false);
    for (uint32_t cluster = first; fat_in_volume(volume, cluster) && !seen[cluster];
         cluster = fat_get(volume, cluster)) {
        seen[cluster] = true;
        chain.push_back(cluster);
    }
    return chain;
}

bool fat_chain_is_whole(FatVolume& volume, uint32_t first) {
    std::vector<uint32_t> chain = fat_chain(volume, first);
    if (chain.empty()) {
        return false;
    }
    // The eight highest values all mark the end of a chain.
    constexpr uint32_t END_MARKS = 8;
    return fat_get(volume, chain.back()) > fat_end_of_chain(volume) - END_MARKS;
}

void fat_free_chain(FatVolume& volume, uint32_t first) {
    for (uint32_t cluster : fat_chain(volume, first)) {
        fat_set(volume, cluster, 0);
    }
}

uint32_t fat_allocate(FatVolume& volume, uint32_t previous) {
    uint32_t start = fat_in_volume(volume, previous) ? previous + 1 : FAT_FIRST_CLUSTER;
    for (uint32_t step = 0; step < volume.cluster_count; ++step) {
        uint32_t cluster =
            FAT_FIRST_CLUSTER + (start - FAT_FIRST_CLUSTER + step) % volume.cluster_count;
        if (fat_get(volume, cluster) == 0) {
            fat_set(volume, cluster, fat_end_of_chain(volume));
            if (fat_in_volume(volume, previous)) {
                fat_set(volume, previous, cluster);
            }
            return cluster;
        }
    }
    return 0;
}

uint32_t fat_free_clusters(FatVolume& volume) {
    uint32_t free = 0;
    for (uint32_t cluster = FAT_FIRST_CLUSTER; cluster < FAT_FIRST_CLUSTER + volume.cluster_count;
         ++cluster) {
        free += fat_get(volume, cluster) == 0 ? 1 : 0;
    }
    return free;
}

uint32_t fat_cluster_sector(const FatVolume& volume, uint32_t cluster) {
    return volume.data_first_sector + (cluster - FAT_FIRST_CLUSTER) * volume.sectors_per_cluster;
}

uint32_t fat_cluster_bytes(const FatVolume& volume) {
    return volume.sectors_per_cluster * volume.bytes_per_sector;
}
