#include "platform/disk/fat/fat_directory.h"

#include "platform/base/little_endian.h"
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

namespace {

// A long-name entry: its order (0x40 on the last piece), 13 UTF-16 units in three runs, and
// the checksum of the short name it belongs to.
constexpr int LDIR_Ord = 0;
constexpr int LDIR_Chksum = 13;
constexpr int LFN_LAST_PIECE = 0x40;
constexpr int LFN_ORDER_MASK = 0x1F;
constexpr int LFN_UNIT_OFFSETS[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
constexpr char16_t LFN_END = 0x0000;

uint8_t short_name_checksum(const uint8_t* entry) {
    uint8_t sum = 0;
    for (int i = 0; i < DOS_NAME_BYTES; ++i) {
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[DIR_Name + i]);
    }
    return sum;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf16_to_utf8(const std::u16string& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                    units[i + 1] < 0xE000;
        if (pair) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        append_utf8(out, c);
    }
    return out;
}

} // namespace

std::string fat_long_name(FatVolume& volume, const FatDir& dir, uint32_t index) {
    uint8_t checksum = short_name_checksum(fat_dir_entry(volume, dir, index));
    std::u16string units;
    for (uint32_t i = index, order = 1; i-- > 0; ++order) {
        const uint8_t* entry = fat_dir_entry(volume, dir, i);
        if (!is_long_name(entry) || entry[DIR_Name] == DIR_DELETED_MARK ||
            entry[LDIR_Chksum] != checksum ||
            static_cast<uint32_t>(entry[LDIR_Ord] & LFN_ORDER_MASK) != order) {
            return "";
        }
        for (int offset : LFN_UNIT_OFFSETS) {
            units += static_cast<char16_t>(load_16(entry + offset));
        }
        if (entry[LDIR_Ord] & LFN_LAST_PIECE) {
            return utf16_to_utf8(units.substr(0, units.find(LFN_END)));
        }
    }
    return "";
}
