// The drive layer's calls on whole files and whole volumes. Each looks at the drive
// afresh: the medium may have changed since the last call.
#include "platform/disk/drive/drive.h"

#include "platform/base/little_endian.h"
#include "platform/disk/drive/drive_volume.h"
#include "platform/disk/fat/fat_directory.h"
#include "platform/disk/fat/fat_files.h"
#include "platform/disk/folder/host_folder_volume.h"
#include "platform/disk/medium/drive_medium.h"
#include "platform/disk/medium/drive_number.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr uint32_t BOOT_SECTOR_BYTES = 512;

// Runs one call on the drive's volume, mounted for reading or for writing.
template <typename FatCall, typename FolderCall>
DosError on_volume(int drive, bool for_write, FatCall fat_call, FolderCall folder_call) {
    return drive_call([&] {
        DriveVolume volume = open_drive_volume(drive, for_write);
        return volume.folder ? folder_call(volume.root) : fat_call(volume.fat);
    });
}

DosError read_image_sectors(FatVolume& volume, uint32_t sector, int count, uint8_t* buffer,
                            uint32_t capacity) {
    if (count <= 0 || uint64_t{sector} + static_cast<uint32_t>(count) > volume.total_sectors) {
        return DOS_ERR_INVALID_FUNCTION; // no such sector on the volume
    }
    std::vector<uint8_t> sectors(static_cast<size_t>(count) * volume.bytes_per_sector);
    fat_read_sectors(volume, sector, static_cast<uint32_t>(count), sectors.data());
    // A diskette without a parameter block reads with the one its layout implies, so that
    // its size can be told from the boot sector as for any other.
    if (sector == 0 && volume.assumed_geometry) {
        store_parameter_block(*volume.assumed_geometry, sectors.data());
    }
    std::memcpy(buffer, sectors.data(), std::min<size_t>(capacity, sectors.size()));
    return DOS_OK;
}

DosError read_folder_sectors(const std::string& root, uint32_t sector, int count, uint8_t* buffer,
                             uint32_t capacity) {
    if (count <= 0) {
        return DOS_ERR_INVALID_FUNCTION;
    }
    // Only the boot sector means anything for a folder; the sectors after it read as zeros.
    std::vector<uint8_t> sectors(static_cast<size_t>(count) * BOOT_SECTOR_BYTES, 0);
    if (sector == 0) {
        host_folder_boot_sector(root, sectors.data());
    }
    std::memcpy(buffer, sectors.data(), std::min<size_t>(capacity, sectors.size()));
    return DOS_OK;
}

} // namespace

bool drive_exists(int drive) {
    if (is_medium_slot(drive)) {
        return medium_slot_bound(drive);
    }
    if (!is_mapped_drive(drive)) {
        return false;
    }
    if (drive_overridden(drive) || !drive_variable_path(drive).empty()) {
        return true;
    }
    struct stat info {};
    return ::lstat(drive_link_path(drive).c_str(), &info) == 0;
}

DosError drive_delete(int drive, const char* path) {
    return on_volume(
        drive, true, [&](FatVolume& volume) { return fat_delete_file(volume, path); },
        [&](const std::string& root) { return host_folder_delete(drive, root, path); });
}

DosError drive_rename(int drive, const char* from, const char* to) {
    return on_volume(
        drive, true, [&](FatVolume& volume) { return fat_rename_file(volume, from, to); },
        [&](const std::string& root) { return host_folder_rename(drive, root, from, to); });
}

DosError drive_get_long_name(int drive, const char* path, std::string& long_name) {
    return on_volume(
        drive, false, [&](FatVolume& volume) { return fat_get_long_name(volume, path, long_name); },
        [&](const std::string& root) { return host_folder_long_name(root, path, long_name); });
}

DosError drive_get_attributes(int drive, const char* path, uint8_t& attributes) {
    return on_volume(
        drive, false,
        [&](FatVolume& volume) { return fat_get_attributes(volume, path, attributes); },
        [&](const std::string& root) {
            return host_folder_get_attributes(root, path, attributes);
        });
}

DosError drive_set_attributes(int drive, const char* path, uint8_t attributes) {
    return on_volume(
        drive, true,
        [&](FatVolume& volume) { return fat_set_attributes(volume, path, attributes); },
        [&](const std::string& root) {
            return host_folder_set_attributes(drive, root, path, attributes);
        });
}

DosError drive_get_free_space(int drive, DiskFreeSpace& space) {
    return on_volume(
        drive, false,
        [&](FatVolume& volume) {
            space.sectors_per_cluster = volume.sectors_per_cluster;
            space.bytes_per_sector = volume.bytes_per_sector;
            space.total_clusters = volume.cluster_count;
            space.free_clusters = fat_free_clusters(volume);
            return DOS_OK;
        },
        [&](const std::string& root) { return host_folder_free_space(root, space); });
}

namespace {

// The boot sector's extended parameter block: its signature, then the serial number.
constexpr int BS_BootSig = 38;
constexpr int BS_VolID = 39;
constexpr uint8_t EXTENDED_BOOT_SIGNATURE = 0x29;

// The label entry of the root folder, as stored, its trailing blanks cut.
std::string fat_volume_label(FatVolume& volume) {
    FatDir root = fat_open_dir(volume, 0);
    uint32_t count = fat_dir_entry_count(volume, root);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = fat_dir_entry(volume, root, i);
        if (entry[DIR_Name] == DIR_END_MARK) {
            break;
        }
        bool label = entry[DIR_Name] != DIR_DELETED_MARK &&
                     (entry[DIR_Attr] & 0x3F) != ATTR_LONG_NAME && (entry[DIR_Attr] & ATTR_VOLUME);
        if (label) {
            std::string text(reinterpret_cast<const char*>(entry + DIR_Name), DOS_NAME_BYTES);
            if (text[0] == 0x05) {
                text[0] = static_cast<char>(DIR_DELETED_MARK);
            }
            return text.substr(0, text.find_last_not_of(' ') + 1);
        }
    }
    return "";
}

} // namespace

DosError drive_volume_identity(int drive, VolumeIdentity& identity) {
    identity = VolumeIdentity{};
    return on_volume(
        drive, false,
        [&](FatVolume& volume) {
            std::vector<uint8_t> boot(volume.bytes_per_sector);
            fat_read_sectors(volume, 0, 1, boot.data());
            if (!volume.assumed_geometry && boot[BS_BootSig] == EXTENDED_BOOT_SIGNATURE) {
                identity.has_serial = true;
                identity.serial = load_32(boot.data() + BS_VolID);
            }
            identity.label = fat_volume_label(volume);
            return DOS_OK;
        },
        [&](const std::string&) { return DOS_OK; });
}

DosError drive_absolute_read(int drive, uint32_t sector, int count, uint8_t* buffer,
                             uint32_t capacity) {
    return on_volume(
        drive, false,
        [&](FatVolume& volume) {
            return read_image_sectors(volume, sector, count, buffer, capacity);
        },
        [&](const std::string& root) {
            return read_folder_sectors(root, sector, count, buffer, capacity);
        });
}
