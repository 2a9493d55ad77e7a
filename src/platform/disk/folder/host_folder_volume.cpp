#include "platform/disk/folder/host_folder_volume.h"

#include "platform/base/little_endian.h"
#include "platform/disk/fat/fat_boot.h"
#include "platform/disk/folder/host_folder_attributes.h"
#include "platform/disk/folder/host_folder_path.h"
#include "platform/disk/medium/dos_wildcard.h"
#include "platform/disk/medium/drive_dos_time.h"
#include "platform/disk/medium/drive_path.h"
#include "platform/host/system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr uint32_t SECTOR_BYTES = 512;
// DOS reports at most 65535 clusters of at most 64 sectors: just under 2 GB.
constexpr uint32_t MAX_CLUSTERS = 0xFFFF;
constexpr uint32_t MAX_SECTORS_PER_CLUSTER = 64;

DosFindData found_entry(const std::string& dos_name, uint8_t attributes, const struct stat& info) {
    DosFindData found{};
    found.attributes = attributes;
    DosStamp stamp = dos_stamp(info.st_mtime);
    found.date = stamp.date;
    found.time = stamp.time;
    bool sized = S_ISREG(info.st_mode);
    found.size = !sized                      ? 0
                 : info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                             : static_cast<uint32_t>(info.st_size);
    std::strncpy(found.name, dos_name.c_str(), sizeof found.name - 1);
    return found;
}

bool add_if_wanted(std::vector<DosFindData>& found, const uint8_t wanted[DOS_NAME_BYTES],
                   uint8_t mask, const std::string& dos_name, uint8_t attributes,
                   const struct stat& info) {
    uint8_t name[DOS_NAME_BYTES];
    dos_name_to_fcb(dos_name, name);
    if (dos_mask_accepts(mask, attributes) && dos_fcb_matches(wanted, name)) {
        found.push_back(found_entry(dos_name, attributes, info));
        return true;
    }
    return false;
}

// Resolves an existing file or folder.
DosError find_existing(const std::string& root, const char* path, HostEntry& entry) {
    DosError result = host_entry_resolve(root, path, entry);
    if (result != DOS_OK) {
        return result;
    }
    return entry.existing ? DOS_OK : DOS_ERR_FILE_NOT_FOUND;
}

bool is_write_protection(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

// Runs a host call that changes the medium; write protection goes to the critical-error
// handler and Retry runs the call again. Returns 0 or the errno of another failure.
template <typename Call>
int change_medium(int drive, Call call) {
    for (;;) {
        if (call() == 0) {
            return 0;
        }
        int error = errno;
        if (!is_write_protection(error)) {
            return error;
        }
        device_error(CRIT_WRITE_PROTECTED, drive);
    }
}

DosError errno_result(int error) {
    return error == 0 ? DOS_OK : error == ENOENT ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_ACCESS_DENIED;
}

bool is_read_only(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}

// Opens the entry (or creates it, with O_CREAT in `flags`) in its folder, never through a
// link.
DosError open_in(int drive, const HostEntry& entry, int flags, mode_t mode, UniqueFd& fd) {
    const std::string& name = entry.existing ? entry.existing->host_name : entry.dos_name;
    int opened = -1;
    int error = change_medium(drive, [&] {
        opened = ::openat(entry.dir.fd.fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        return opened < 0 ? -1 : 0;
    });
    fd = UniqueFd{opened};
    return errno_result(error);
}

void cluster_geometry(const struct statvfs& info, uint64_t blocks, uint32_t& per_cluster,
                      uint32_t& clusters) {
    uint64_t bytes = uint64_t{info.f_frsize} * blocks;
    per_cluster =
        info.f_frsize >= SECTOR_BYTES ? static_cast<uint32_t>(info.f_frsize / SECTOR_BYTES) : 1;
    per_cluster = std::min(per_cluster, MAX_SECTORS_PER_CLUSTER);
    while (bytes / (uint64_t{per_cluster} * SECTOR_BYTES) > MAX_CLUSTERS &&
           per_cluster < MAX_SECTORS_PER_CLUSTER) {
        per_cluster *= 2;
    }
    uint64_t count = bytes / (uint64_t{per_cluster} * SECTOR_BYTES);
    clusters = count > MAX_CLUSTERS ? MAX_CLUSTERS : static_cast<uint32_t>(count);
}

} // namespace

DosError host_folder_search(const std::string& root, const char* pattern, uint8_t mask,
                            std::vector<DosFindData>& found, std::vector<std::string>* long_names) {
    std::vector<std::string> parts = drive_path_parts(pattern);
    if (parts.empty()) {
        return DOS_ERR_NO_MORE_FILES;
    }
    HostDir dir;
    DosError result = host_dir_open(root, parts, parts.size() - 1, dir);
    if (result != DOS_OK) {
        return result;
    }
    uint8_t wanted[DOS_NAME_BYTES];
    dos_name_to_fcb(parts.back(), wanted);
    struct stat info {};
    if (parts.size() > 1 && ::fstat(dir.fd.fd, &info) == 0) {
        if (add_if_wanted(found, wanted, mask, ".", ATTR_DIRECTORY, info) && long_names) {
            long_names->emplace_back();
        }
        struct stat parent {};
        if (::fstatat(dir.fd.fd, "..", &parent, 0) == 0 &&
            add_if_wanted(found, wanted, mask, "..", ATTR_DIRECTORY, parent) && long_names) {
            long_names->emplace_back();
        }
    }
    for (const auto& entry : dir.listing->names) {
        if (::fstatat(dir.fd.fd, entry.host_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            host_dir_on_path(dir, info)) {
            continue; // gone since the listing, or a way round to a folder above
        }
        uint8_t attributes = host_folder_attributes(dir.fd.fd, entry.host_name, info);
        if (add_if_wanted(found, wanted, mask, entry.dos_name, attributes, info) && long_names) {
            long_names->push_back(entry.host_name);
        }
    }
    return DOS_OK;
}

DosError host_folder_open(int drive, const std::string& root, const char* path, int mode,
                          UniqueFd& fd) {
    HostEntry entry;
    DosError result = find_existing(root, path, entry);
    if (result != DOS_OK) {
        return result;
    }
    bool writing = (mode & 3) != OPEN_READ;
    // Only plain files: a link, a pipe or a device on a diskette is never opened.
    if (!S_ISREG(entry.info.st_mode) || (writing && is_read_only(entry.info))) {
        return DOS_ERR_ACCESS_DENIED;
    }
    int flags = (mode & 3) == OPEN_READ ? O_RDONLY : (mode & 3) == OPEN_WRITE ? O_WRONLY : O_RDWR;
    return open_in(drive, entry, flags, 0, fd);
}

DosError host_folder_create(int drive, const std::string& root, const char* path,
                            uint8_t attributes, UniqueFd& fd) {
    HostEntry entry;
    DosError result = host_entry_resolve(root, path, entry);
    if (result != DOS_OK) {
        return result == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_ACCESS_DENIED : result;
    }
    if (!entry.existing && !dos_is_valid_name(entry.dos_name, true)) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    int flags = O_RDWR | O_CREAT | O_EXCL;
    if (entry.existing) {
        bool link = S_ISLNK(entry.info.st_mode);
        if (!link && (!S_ISREG(entry.info.st_mode) || is_read_only(entry.info))) {
            return DOS_ERR_ACCESS_DENIED;
        }
        if (link) {
            // The link is the entry: it is replaced by the new file, its target left alone.
            int error = change_medium(drive, [&] {
                return ::unlinkat(entry.dir.fd.fd, entry.existing->host_name.c_str(), 0);
            });
            if (error != 0) {
                return errno_result(error);
            }
        } else {
            flags = O_RDWR | O_TRUNC;
        }
    }
    result = open_in(drive, entry, flags, 0666, fd);
    if (result == DOS_OK && (attributes & 0x07) != 0) {
        host_folder_set_attributes(fd.fd, attributes | ATTR_ARCHIVE);
    }
    return result;
}

DosError host_folder_delete(int drive, const std::string& root, const char* path) {
    HostEntry entry;
    DosError result = find_existing(root, path, entry);
    if (result != DOS_OK) {
        return result;
    }
    if (S_ISDIR(entry.info.st_mode) || is_read_only(entry.info)) {
        return DOS_ERR_ACCESS_DENIED;
    }
    return errno_result(change_medium(
        drive, [&] { return ::unlinkat(entry.dir.fd.fd, entry.existing->host_name.c_str(), 0); }));
}

DosError host_folder_rename(int drive, const std::string& root, const char* from, const char* to) {
    HostEntry source;
    DosError result = find_existing(root, from, source);
    if (result != DOS_OK) {
        return result;
    }
    HostEntry target;
    result = host_entry_resolve(root, to, target);
    if (result != DOS_OK) {
        return result == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_ACCESS_DENIED : result;
    }
    if (target.existing || !dos_is_valid_name(target.dos_name, true)) {
        return DOS_ERR_ACCESS_DENIED;
    }
    return errno_result(change_medium(drive, [&] {
        return ::renameat(source.dir.fd.fd, source.existing->host_name.c_str(), target.dir.fd.fd,
                          target.dos_name.c_str());
    }));
}

DosError host_folder_get_attributes(const std::string& root, const char* path,
                                    uint8_t& attributes) {
    HostEntry entry;
    DosError result = find_existing(root, path, entry);
    if (result == DOS_OK) {
        attributes = host_folder_attributes(entry.dir.fd.fd, entry.existing->host_name, entry.info);
    }
    return result;
}

DosError host_folder_long_name(const std::string& root, const char* path, std::string& long_name) {
    HostEntry entry;
    DosError result = find_existing(root, path, entry);
    if (result == DOS_OK) {
        long_name = entry.existing->host_name;
    }
    return result;
}

DosError host_folder_set_attributes(int drive, const std::string& root, const char* path,
                                    uint8_t attributes) {
    HostEntry entry;
    DosError result = find_existing(root, path, entry);
    if (result != DOS_OK) {
        return result;
    }
    bool changeable = S_ISREG(entry.info.st_mode) || S_ISDIR(entry.info.st_mode);
    if (!changeable || (attributes & (ATTR_VOLUME | ATTR_DIRECTORY))) {
        return DOS_ERR_ACCESS_DENIED;
    }
    UniqueFd fd;
    result = open_in(drive, entry, O_RDONLY | O_NONBLOCK, 0, fd);
    if (result != DOS_OK) {
        return result;
    }
    return errno_result(change_medium(drive, [&] {
        int error = host_folder_set_attributes(fd.fd, attributes);
        errno = error;
        return error == 0 ? 0 : -1;
    }));
}

DosError host_folder_free_space(const std::string& root, DiskFreeSpace& space) {
    struct statvfs info {};
    if (::statvfs(root.c_str(), &info) != 0) {
        return DOS_ERR_ACCESS_DENIED;
    }
    uint32_t per_cluster = 0;
    uint32_t total = 0;
    cluster_geometry(info, info.f_blocks, per_cluster, total);
    uint64_t free_bytes = uint64_t{info.f_frsize} * info.f_bavail;
    uint64_t free_clusters = free_bytes / (uint64_t{per_cluster} * SECTOR_BYTES);
    space.sectors_per_cluster = per_cluster;
    space.bytes_per_sector = SECTOR_BYTES;
    space.total_clusters = total;
    space.free_clusters = static_cast<uint32_t>(std::min<uint64_t>(free_clusters, total));
    return DOS_OK;
}

void host_folder_boot_sector(const std::string& root, uint8_t sector[512]) {
    std::memset(sector, 0, SECTOR_BYTES);
    struct statvfs info {};
    uint64_t sectors = 0;
    uint32_t per_cluster = 1;
    if (::statvfs(root.c_str(), &info) == 0) {
        uint32_t clusters = 0;
        cluster_geometry(info, info.f_blocks, per_cluster, clusters);
        sectors = uint64_t{info.f_frsize} * info.f_blocks / SECTOR_BYTES;
    }
    sector[BS_JmpBoot] = 0xEB;
    sector[BS_JmpBoot + 1] = 0x3C;
    sector[BS_JmpBoot + 2] = 0x90;
    std::copy_n("TAMSOLIN", 8, sector + BS_OEMName);
    store_16(sector + BPB_BytsPerSec, SECTOR_BYTES);
    sector[BPB_SecPerClus] = static_cast<uint8_t>(per_cluster);
    store_16(sector + BPB_RsvdSecCnt, 1);
    sector[BPB_NumFATs] = 2;
    store_16(sector + BPB_RootEntCnt, 512);
    store_16(sector + BPB_TotSec16, sectors <= 0xFFFF ? static_cast<uint16_t>(sectors) : 0);
    sector[BPB_Media] = 0xF8; // a fixed medium
    if (sectors > 0xFFFF) {
        store_32(sector + BPB_TotSec32,
                 static_cast<uint32_t>(std::min<uint64_t>(sectors, 0xFFFFFFFF)));
    }
    sector[BS_Signature] = 0x55;
    sector[BS_Signature + 1] = 0xAA;
}
