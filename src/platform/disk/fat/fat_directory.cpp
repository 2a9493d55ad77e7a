#include "platform/disk/fat/fat_directory.h"

#include "platform/base/little_endian.h"
#include "platform/disk/fat/vfat_names.h"
#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/drive_path.h"

#include <algorithm>
#include <cstring>

namespace {

// DOS numbers directory entries in 16 bits; no directory is longer.
constexpr uint32_t MAX_DIR_ENTRIES = 65536;

bool is_long_name(const uint8_t* entry) {
    return (entry[DIR_Attr] & 0x3F) == ATTR_LONG_NAME;
}

} // namespace

FatDir fat_open_dir(FatVolume& volume, uint32_t cluster) {
    FatDir dir{cluster, {}, {}};
    if (cluster == 0) {
        for (uint32_t i = 0; i < volume.root_sectors; ++i) {
            dir.sectors.push_back(volume.root_first_sector + i);
        }
        return dir;
    }
    uint32_t limit = MAX_DIR_ENTRIES * DIR_ENTRY_SIZE / volume.bytes_per_sector;
    for (uint32_t link : fat_chain(volume, cluster)) {
        for (uint32_t i = 0; i < volume.sectors_per_cluster && dir.sectors.size() < limit; ++i) {
            dir.sectors.push_back(fat_cluster_sector(volume, link) + i);
        }
    }
    return dir;
}

uint32_t fat_dir_entry_count(const FatVolume& volume, const FatDir& dir) {
    uint32_t count =
        static_cast<uint32_t>(dir.sectors.size()) * (volume.bytes_per_sector / DIR_ENTRY_SIZE);
    return dir.cluster == 0 && count > volume.root_entries ? volume.root_entries : count;
}

uint8_t* fat_dir_entry(FatVolume& volume, const FatDir& dir, uint32_t index) {
    uint32_t per_sector = volume.bytes_per_sector / DIR_ENTRY_SIZE;
    uint8_t* window = fat_window(volume, dir.sectors[index / per_sector]);
    return window + size_t{index % per_sector} * DIR_ENTRY_SIZE;
}

uint32_t fat_entry_cluster(const uint8_t* entry) {
    return load_16(entry + DIR_FstClusLO); // FAT12/16 keep DIR_FstClusHI zero
}

bool fat_is_named_entry(const uint8_t* entry) {
    return entry[DIR_Name] != DIR_END_MARK && entry[DIR_Name] != DIR_DELETED_MARK &&
           !is_long_name(entry) && !(entry[DIR_Attr] & ATTR_VOLUME);
}

bool fat_is_dot_entry(const uint8_t* entry) {
    static const uint8_t dot[DOS_NAME_BYTES] = {'.', ' ', ' ', ' ', ' ', ' ',
                                                ' ', ' ', ' ', ' ', ' '};
    static const uint8_t dot_dot[DOS_NAME_BYTES] = {'.', '.', ' ', ' ', ' ', ' ',
                                                    ' ', ' ', ' ', ' ', ' '};
    return std::memcmp(entry + DIR_Name, dot, DOS_NAME_BYTES) == 0 ||
           std::memcmp(entry + DIR_Name, dot_dot, DOS_NAME_BYTES) == 0;
}

bool fat_is_enterable_dir(FatVolume& volume, const FatDir& dir, const uint8_t* entry) {
    uint32_t cluster = fat_entry_cluster(entry);
    if (!(entry[DIR_Attr] & ATTR_DIRECTORY) || !fat_in_volume(volume, cluster) ||
        cluster == dir.cluster) {
        return false;
    }
    return std::find(dir.ancestors.begin(), dir.ancestors.end(), cluster) == dir.ancestors.end() &&
           fat_chain_is_whole(volume, cluster);
}

bool fat_dir_lookup(FatVolume& volume, const FatDir& dir, const uint8_t name[DOS_NAME_BYTES],
                    uint32_t& index) {
    uint8_t wanted[DOS_NAME_BYTES];
    std::memcpy(wanted, name, DOS_NAME_BYTES);
    if (wanted[0] == DIR_DELETED_MARK) {
        wanted[0] = 0x05; // how a name beginning with E5h is stored
    }
    uint32_t count = fat_dir_entry_count(volume, dir);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = fat_dir_entry(volume, dir, i);
        if (entry[DIR_Name] == DIR_END_MARK) {
            return false;
        }
        if (fat_is_named_entry(entry) &&
            std::memcmp(entry + DIR_Name, wanted, DOS_NAME_BYTES) == 0) {
            index = i;
            return true;
        }
    }
    return false;
}

DosError fat_open_parent(FatVolume& volume, const char* path, FatDir& dir,
                         uint8_t name[DOS_NAME_BYTES]) {
    std::vector<std::string> parts = drive_path_parts(path);
    dir = fat_open_dir(volume, 0);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        uint8_t part[DOS_NAME_BYTES];
        dos_name_to_fcb(parts[i], part);
        uint32_t index = 0;
        if (!fat_dir_lookup(volume, dir, part, index)) {
            return DOS_ERR_PATH_NOT_FOUND;
        }
        const uint8_t* entry = fat_dir_entry(volume, dir, index);
        uint32_t cluster = fat_entry_cluster(entry);
        if (!fat_is_enterable_dir(volume, dir, entry)) {
            return DOS_ERR_PATH_NOT_FOUND;
        }
        std::vector<uint32_t> ancestors = std::move(dir.ancestors);
        ancestors.push_back(dir.cluster);
        dir = fat_open_dir(volume, cluster);
        dir.ancestors = std::move(ancestors);
    }
    if (parts.empty()) {
        return DOS_ERR_FILE_NOT_FOUND;
    }
    dos_name_to_fcb(parts.back(), name);
    return DOS_OK;
}

DosError fat_find_entry(FatVolume& volume, const char* path, FatEntryRef& ref) {
    uint8_t name[DOS_NAME_BYTES];
    DosError result = fat_open_parent(volume, path, ref.dir, name);
    if (result != DOS_OK) {
        return result;
    }
    return fat_dir_lookup(volume, ref.dir, name, ref.index) ? DOS_OK : DOS_ERR_FILE_NOT_FOUND;
}

DosError fat_dir_free_slot(FatVolume& volume, FatDir& dir, uint32_t& index) {
    uint32_t count = fat_dir_entry_count(volume, dir);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t first = fat_dir_entry(volume, dir, i)[DIR_Name];
        if (first == DIR_END_MARK || first == DIR_DELETED_MARK) {
            index = i;
            return DOS_OK;
        }
    }
    if (dir.cluster == 0 || count >= MAX_DIR_ENTRIES) {
        return DOS_ERR_ACCESS_DENIED;
    }
    std::vector<uint32_t> chain = fat_chain(volume, dir.cluster);
    uint32_t added = fat_allocate(volume, chain.empty() ? 0 : chain.back());
    if (added == 0) {
        return DOS_ERR_ACCESS_DENIED;
    }
    fat_sync(volume);
    std::vector<uint8_t> zeros(fat_cluster_bytes(volume), 0);
    fat_write_sectors(volume, fat_cluster_sector(volume, added), volume.sectors_per_cluster,
                      zeros.data());
    dir = fat_open_dir(volume, dir.cluster);
    index = count;
    return DOS_OK;
}

void fat_dir_delete(FatVolume& volume, const FatDir& dir, uint32_t index) {
    fat_dir_entry(volume, dir, index)[DIR_Name] = DIR_DELETED_MARK;
    fat_window_changed(volume);
    for (uint32_t i = index; i-- > 0;) {
        uint8_t* entry = fat_dir_entry(volume, dir, i);
        if (!is_long_name(entry) || entry[DIR_Name] == DIR_DELETED_MARK ||
            entry[DIR_Name] == DIR_END_MARK) {
            break;
        }
        bool first_piece = (entry[DIR_Name] & 0x40) != 0; // the piece stored first
        entry[DIR_Name] = DIR_DELETED_MARK;
        fat_window_changed(volume);
        if (first_piece) {
            break;
        }
    }
}

std::string fat_long_name(FatVolume& volume, const FatDir& dir, uint32_t index) {
    return vfat_long_name(fat_dir_entry(volume, dir, index), [&](uint32_t distance) {
        return distance <= index ? fat_dir_entry(volume, dir, index - distance) : nullptr;
    });
}
