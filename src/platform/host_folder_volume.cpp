/*
 * Carries out DOS file operations on a host folder: a DOS path is resolved to a host path, the
 * matching host call is run and its outcome becomes a DOS error number. Opening, renaming and
 * reading attributes look entries up through find_existing, which follows links; deleting and
 * setting attributes use find_entry_to_change, which examines the entry itself and its folder's
 * real place. Host calls that may meet write protection run inside change_medium, where the
 * critical-error handler has its say. Free space and the boot sector are worked out from the
 * host's file system figures, both through cluster_geometry.
 */
#include "platform/host_folder_volume.h"

#include "platform/dos_wildcard.h"
#include "platform/drive_dos_time.h"
#include "platform/drive_path.h"
#include "platform/fat_boot.h"
#include "platform/fat_bytes.h"
#include "platform/host_folder_attributes.h"
#include "platform/host_folder_names.h"
#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The sector size shown to DOS, whatever block size the host file system uses.
constexpr uint32_t SECTOR_BYTES = 512;
// DOS reports at most 65535 clusters of at most 64 sectors: just under 2 GB.
constexpr uint32_t MAX_CLUSTERS = 0xFFFF;
constexpr uint32_t MAX_SECTORS_PER_CLUSTER = 64;

DosFindData found_entry(const std::string& dos_name, uint8_t attributes, const struct stat& info) {
    // Zeroed first, so the name stays terminated: strncpy below fills at most all but the last
    // byte.
    DosFindData found{};
    found.attributes = attributes;
    DosStamp stamp = dos_stamp(info.st_mtime);
    found.date = stamp.date;
    found.time = stamp.time;
    // Folders and other special entries report size 0. A regular file too big for the 32-bit field
    // shows the largest value it can hold instead of a wrapped one.
    bool sized = S_ISREG(info.st_mode);
    found.size = !sized                      ? 0
                 : info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                             : static_cast<uint32_t>(info.st_size);
    std::strncpy(found.name, dos_name.c_str(), sizeof found.name - 1);
    return found;
}

void add_if_wanted(std::vector<DosFindData>& found, const uint8_t wanted[DOS_NAME_BYTES],
                   uint8_t mask, const std::string& dos_name, uint8_t attributes,
                   const struct stat& info) {
    uint8_t name[DOS_NAME_BYTES];
    // `wanted` must already be in the same FCB form, since name and pattern are compared in that
    // form and not as text.
    dos_name_to_fcb(dos_name, name);
    if (dos_mask_accepts(mask, attributes) && dos_fcb_matches(wanted, name)) {
        found.push_back(found_entry(dos_name, attributes, info));
    }
}

// The folder a search or a path names, as a host path ending with '/'.
int folder_of(const std::string& root, const std::vector<std::string>& parts, size_t count,
              std::string& dir) {
    dir = root.back() == '/' ? root : root + "/";
    if (count == 0) {
        return DOS_OK;
    }
    std::string path;
    // Rebuilds a path from the first `count` parts: for \A\B\*.TXT and a count of 2 this is \A\B.
    for (size_t i = 0; i < count; ++i) {
        path += "\\" + parts[i];
    }
    HostFolderPath resolved;
    // Every failure here becomes "path not found", even a missing last name, because the caller
    // wants it as a folder and not as a file.
    if (host_folder_resolve(root, path.c_str(), resolved) != DOS_OK || !resolved.exists) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    struct stat info {};
    if (::stat(resolved.host_path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    dir = resolved.host_path + "/";
    return DOS_OK;
}

// Resolves an existing file or folder and reads its status.
int find_existing(const std::string& root, const char* path, HostFolderPath& resolved,
                  struct stat& info) {
    int result = host_folder_resolve(root, path, resolved);
    if (result != DOS_OK) {
        return result;
    }
    // A dangling link is listed by its folder, so `exists` is true, but stat fails on it and it
    // counts as a missing file.
    if (!resolved.exists || ::stat(resolved.host_path.c_str(), &info) != 0) {
        return DOS_ERR_FILE_NOT_FOUND;
    }
    return DOS_OK;
}

// The folder holding a resolved entry, opened only when its real path lies inside the
// medium's folder: a symbolic link on the way must not lead a change outside it.
int open_parent_inside(const std::string& root, const HostFolderPath& resolved, UniqueFd& dir) {
    // realpath returns memory from malloc, or null on failure. Both results are copied and freed
    // at once, so the early returns below have nothing to release.
    char* real_root = ::realpath(root.c_str(), nullptr);
    char* real_parent = ::realpath(resolved.parent.c_str(), nullptr);
    std::string inside = real_root ? std::string(real_root) : std::string();
    std::string parent = real_parent ? std::string(real_parent) : std::string();
    std::free(real_root);
    std::free(real_parent);
    if (inside.empty() || parent.empty()) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    // The closing slash keeps a neighbour with a longer name out: without it /a/disk would also be
    // a prefix of /a/disk2. The first half of the test below then lets the root folder itself
    // through.
    if (inside.back() != '/') {
        inside += '/';
    }
    if (parent + "/" != inside && parent.compare(0, inside.size(), inside) != 0) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    // The path is already free of links, so O_NOFOLLOW fails only if the last folder has been
    // replaced by a link since realpath looked.
    dir = UniqueFd{::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    return dir.fd < 0 ? DOS_ERR_PATH_NOT_FOUND : DOS_OK;
}

// Resolves an existing entry for a change, never following a symbolic link: `info`
// describes the entry itself, `name` is its host name inside `dir`.
int find_entry_to_change(const std::string& root, const char* path, HostFolderPath& resolved,
                         UniqueFd& dir, std::string& name, struct stat& info) {
    int result = host_folder_resolve(root, path, resolved);
    if (result != DOS_OK) {
        return result;
    }
    if (!resolved.exists) {
        return DOS_ERR_FILE_NOT_FOUND;
    }
    result = open_parent_inside(root, resolved, dir);
    if (result != DOS_OK) {
        return result;
    }
    // `parent` ends with '/', so what follows it is the bare host name that the calls relative to
    // `dir` need.
    name = resolved.host_path.substr(resolved.parent.size());
    if (::fstatat(dir.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return DOS_ERR_FILE_NOT_FOUND;
    }
    return DOS_OK;
}

// Plain permission errors count as protection too, so a folder the user may not write to looks
// like a protected disk.
bool is_write_protection(int error) {
    return error == EROFS || error == EACCES || error == EPERM;
}

// Runs a host call that changes the medium; write protection goes to the critical-error
// handler and Retry runs the call again. Returns 0 or the errno of another failure.
template <typename Call>
int change_medium(int drive, Call call) {
    // The loop ends on success or on an error other than write protection. A return from
    // device_error means another try, so giving up has to leave by not returning.
    for (;;) {
        if (call() == 0) {
            return 0;
        }
        // Saved at once, since a later library call may overwrite errno.
        int error = errno;
        if (!is_write_protection(error)) {
            return error;
        }
        device_error(CRIT_WRITE_PROTECTED, drive);
    }
}

// ENOENT alone keeps its own meaning; other failures, a full disk among them, are reported as
// access denied.
int errno_result(int error) {
    return error == 0 ? DOS_OK : error == ENOENT ? DOS_ERR_FILE_NOT_FOUND : DOS_ERR_ACCESS_DENIED;
}

// Read-only means that nobody has a write bit. It doesn't tell whether the current user may write:
// a file of mode 0464 is not read-only here.
bool is_read_only(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}

// Starts from the host's block size and doubles the cluster until the count fits. For 262144
// blocks of 4096 bytes (1 GB), 8, 16 and 32 sectors give 262144, 131072 and 65536 clusters, all
// above 65535; 64 sectors give 32768. A larger disk stays at 64 sectors and has its count cut to
// 65535.
void cluster_geometry(const struct statvfs& info, uint64_t blocks, uint32_t& per_cluster,
                      uint32_t& clusters) {
    uint64_t bytes = uint64_t{info.f_frsize} * blocks;
    per_cluster =
        info.f_frsize >= SECTOR_BYTES ? static_cast<uint32_t>(info.f_frsize / SECTOR_BYTES) : 1;
    // Applied before the loop, so host blocks above 32 KB start at the limit and are never doubled
    // past it.
    per_cluster = std::min(per_cluster, MAX_SECTORS_PER_CLUSTER);
    while (bytes / (uint64_t{per_cluster} * SECTOR_BYTES) > MAX_CLUSTERS &&
           per_cluster < MAX_SECTORS_PER_CLUSTER) {
        per_cluster *= 2;
    }
    uint64_t count = bytes / (uint64_t{per_cluster} * SECTOR_BYTES);
    clusters = count > MAX_CLUSTERS ? MAX_CLUSTERS : static_cast<uint32_t>(count);
}

} // namespace

int host_folder_search(const std::string& root, const char* pattern, uint8_t mask,
                       std::vector<DosFindData>& found) {
    std::vector<std::string> parts = drive_path_parts(pattern);
    // A pattern naming the root itself has no last part to match, so the search ends with nothing
    // found.
    if (parts.empty()) {
        return DOS_ERR_NO_MORE_FILES;
    }
    std::string dir;
    int result = folder_of(root, parts, parts.size() - 1, dir);
    if (result != DOS_OK) {
        return result;
    }
    uint8_t wanted[DOS_NAME_BYTES];
    dos_name_to_fcb(parts.back(), wanted);
    struct stat info {};
    // The root of a DOS disk has no "." and ".." entries, so they are offered only below it. They
    // pass through the same mask and pattern tests as other entries.
    if (parts.size() > 1 && ::stat(dir.c_str(), &info) == 0) {
        add_if_wanted(found, wanted, mask, ".", ATTR_DIRECTORY, info);
        struct stat parent {};
        if (::stat((dir + "..").c_str(), &parent) == 0) {
            add_if_wanted(found, wanted, mask, "..", ATTR_DIRECTORY, parent);
        }
    }
    std::vector<HostFolderName> names;
    if (!host_folder_names(dir, names)) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    for (const auto& entry : names) {
        std::string host_path = dir + entry.host_name;
        if (::stat(host_path.c_str(), &info) != 0) {
            continue; // a dangling link is no file
        }
        uint8_t attributes = host_folder_attributes(host_path, entry.host_name, info);
        // Matching uses the DOS name, so a pattern finds a long host name by its alias. Results
        // are added to `found`, which this function doesn't clear.
        add_if_wanted(found, wanted, mask, entry.dos_name, attributes, info);
    }
    return DOS_OK;
}

int host_folder_open(int drive, const std::string& root, const char* path, int mode, UniqueFd& fd) {
    HostFolderPath resolved;
    struct stat info {};
    int result = find_existing(root, path, resolved, info);
    if (result != DOS_OK) {
        return result;
    }
    // The low two bits of the mode choose the access; the other bits have no effect here.
    bool writing = (mode & 3) != OPEN_READ;
    // Checked before the open: a read-only file refused by the host would give EACCES, which
    // change_medium would present as a write-protected disk.
    if (S_ISDIR(info.st_mode) || (writing && is_read_only(info))) {
        return DOS_ERR_ACCESS_DENIED;
    }
    int flags = (mode & 3) == OPEN_READ ? O_RDONLY : (mode & 3) == OPEN_WRITE ? O_WRONLY : O_RDWR;
    int opened = -1;
    int error = change_medium(drive, [&] {
        opened = ::open(resolved.host_path.c_str(), flags | O_CLOEXEC);
        return opened < 0 ? -1 : 0;
    });
    // After a failure `opened` is -1, so the caller's descriptor is replaced by an empty one.
    fd = UniqueFd{opened};
    return errno_result(error);
}

int host_folder_create(int drive, const std::string& root, const char* path, uint8_t attributes,
                       UniqueFd& fd) {
    HostFolderPath resolved;
    int result = host_folder_resolve(root, path, resolved);
    if (result != DOS_OK) {
        // The root resolves to "file not found", which makes no sense for a creation, so it
        // becomes access denied.
        return result == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_ACCESS_DENIED : result;
    }
    // Only a new name is checked; one that exists was matched against the names of its folder.
    if (!resolved.exists && !dos_is_valid_name(resolved.dos_name, true)) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    struct stat info {};
    // Creating over an existing file empties it, so folders and read-only files have to be turned
    // away before O_TRUNC can act.
    if (resolved.exists && ::stat(resolved.host_path.c_str(), &info) == 0 &&
        (S_ISDIR(info.st_mode) || is_read_only(info))) {
        return DOS_ERR_ACCESS_DENIED;
    }
    int opened = -1;
    int error = change_medium(drive, [&] {
        opened = ::open(resolved.host_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return opened < 0 ? -1 : 0;
    });
    fd = UniqueFd{opened};
    // Done after the open because permissions are checked only then: a file created read-only can
    // still be written through the descriptor just returned.
    if (error == 0 && (attributes & 0x07) != 0) {
        host_folder_set_attributes(resolved.host_path, attributes | ATTR_ARCHIVE);
    }
    return errno_result(error);
}

int host_folder_delete(int drive, const std::string& root, const char* path) {
    HostFolderPath resolved;
    UniqueFd dir;
    std::string name;
    struct stat info {};
    int result = find_entry_to_change(root, path, resolved, dir, name, info);
    if (result != DOS_OK) {
        return result;
    }
    // A symbolic link is deleted as the entry it is; what it points at stays.
    if (S_ISDIR(info.st_mode) || (!S_ISLNK(info.st_mode) && is_read_only(info))) {
        return DOS_ERR_ACCESS_DENIED;
    }
    // Works relative to the folder opened and checked earlier, so a path changed in the meantime
    // can't lead the deletion elsewhere.
    return errno_result(change_medium(drive, [&] { return ::unlinkat(dir.fd, name.c_str(), 0); }));
}

int host_folder_rename(int drive, const std::string& root, const char* from, const char* to) {
    HostFolderPath source;
    struct stat info {};
    int result = find_existing(root, from, source, info);
    if (result != DOS_OK) {
        return result;
    }
    HostFolderPath target;
    result = host_folder_resolve(root, to, target);
    if (result != DOS_OK) {
        return result == DOS_ERR_FILE_NOT_FOUND ? DOS_ERR_ACCESS_DENIED : result;
    }
    // rename() would silently replace an existing file, so a taken name is refused. This covers a
    // change of case alone: README finds the entry readme itself as the target.
    if (target.exists || !dos_is_valid_name(target.dos_name, true)) {
        return DOS_ERR_ACCESS_DENIED;
    }
    return errno_result(change_medium(
        drive, [&] { return ::rename(source.host_path.c_str(), target.host_path.c_str()); }));
}

int host_folder_get_attributes(const std::string& root, const char* path, uint8_t& attributes) {
    HostFolderPath resolved;
    struct stat info {};
    int result = find_existing(root, path, resolved, info);
    if (result == DOS_OK) {
        // The host name is needed because a leading dot marks a hidden file, and the DOS alias has
        // lost that dot.
        std::string host_name = resolved.host_path.substr(resolved.parent.size());
        attributes = host_folder_attributes(resolved.host_path, host_name, info);
    }
    return result;
}

int host_folder_set_attributes(int drive, const std::string& root, const char* path,
                               uint8_t attributes) {
    HostFolderPath resolved;
    UniqueFd dir;
    std::string name;
    struct stat info {};
    int result = find_entry_to_change(root, path, resolved, dir, name, info);
    if (result != DOS_OK) {
        return result;
    }
    // Permissions set through a link would change the file it points at.
    if (S_ISLNK(info.st_mode) || (attributes & (ATTR_VOLUME | ATTR_DIRECTORY))) {
        return DOS_ERR_ACCESS_DENIED;
    }
    return errno_result(change_medium(drive, [&] {
        // The two-argument function returns its error number, while change_medium expects a
        // failing call to leave it in errno. This converts one into the other, so that EROFS, for
        // example, reaches the critical-error handler.
        int error = host_folder_set_attributes(resolved.host_path, attributes);
        errno = error;
        return error == 0 ? 0 : -1;
    }));
}

int host_folder_free_space(const std::string& root, DiskFreeSpace& space) {
    struct statvfs info {};
    if (::statvfs(root.c_str(), &info) != 0) {
        return DOS_ERR_ACCESS_DENIED;
    }
    uint32_t per_cluster = 0;
    uint32_t total = 0;
    cluster_geometry(info, info.f_blocks, per_cluster, total);
    // f_bavail counts the blocks open to ordinary users, which can be fewer than all free ones.
    uint64_t free_bytes = uint64_t{info.f_frsize} * info.f_bavail;
    uint64_t free_clusters = free_bytes / (uint64_t{per_cluster} * SECTOR_BYTES);
    space.sectors_per_cluster = per_cluster;
    space.bytes_per_sector = SECTOR_BYTES;
    space.total_clusters = total;
    // The total may have been cut to 65535, so free clusters are held to it; otherwise a large
    // disk would show more free space than its size.
    space.free_clusters = static_cast<uint32_t>(std::min<uint64_t>(free_clusters, total));
    return DOS_OK;
}

void host_folder_boot_sector(const std::string& root, uint8_t sector[512]) {
    // Fields not written below stay zero. If statvfs fails, the sector is still built, with no
    // sectors and one sector per cluster.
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
    std::memcpy(sector + BS_OEMName, "TAMSOLIN", 8);
    st_16(sector + BPB_BytsPerSec, SECTOR_BYTES);
    // cluster_geometry never goes above 64, so the value fits the single byte.
    sector[BPB_SecPerClus] = static_cast<uint8_t>(per_cluster);
    st_16(sector + BPB_RsvdSecCnt, 1);
    sector[BPB_NumFATs] = 2;
    st_16(sector + BPB_RootEntCnt, 512);
    // The count goes into one of two fields: 40000 sectors fit the 16-bit one, while 2097152 leave
    // it 0 and go into the 32-bit one. Zero in the short field tells a reader to use the long one.
    st_16(sector + BPB_TotSec16, sectors <= 0xFFFF ? static_cast<uint16_t>(sectors) : 0);
    sector[BPB_Media] = 0xF8; // a fixed medium
    if (sectors > 0xFFFF) {
        st_32(sector + BPB_TotSec32,
              static_cast<uint32_t>(std::min<uint64_t>(sectors, 0xFFFFFFFF)));
    }
    // The two bytes that mark a sector as a boot sector, stored in this order.
    sector[BS_Signature] = 0x55;
    sector[BS_Signature + 1] = 0xAA;
}
