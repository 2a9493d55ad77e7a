#include "platform/disk/folder/host_folder_attributes.h"

#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/drive_medium.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr uint32_t FAT_ATTRIBUTE_BITS = 0x3F;
constexpr uint32_t SETTABLE_FAT_ATTRIBUTES = 0x27;
constexpr mode_t WRITE_BITS = 0222;
constexpr mode_t OWNER_WRITE = 0200;

// The FAT attributes of a file on a vfat mount; false on any other file system. Only
// files and folders are opened: a device or a pipe is never touched.
bool vfat_attributes(int dir_fd, const std::string& host_name, const struct stat& info,
                     uint32_t& attributes) {
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        return false;
    }
    UniqueFd fd{
        ::openat(dir_fd, host_name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
    return fd.fd >= 0 && ::ioctl(fd.fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
}

} // namespace

uint8_t host_folder_attributes(int dir_fd, const std::string& host_name, const struct stat& info) {
    uint32_t vfat = 0;
    if (vfat_attributes(dir_fd, host_name, info, vfat)) {
        return static_cast<uint8_t>(vfat & FAT_ATTRIBUTE_BITS);
    }
    bool folder = S_ISDIR(info.st_mode);
    uint8_t attributes = folder ? ATTR_DIRECTORY : ATTR_ARCHIVE;
    if (S_ISREG(info.st_mode) && (info.st_mode & WRITE_BITS) == 0) {
        attributes |= ATTR_READ_ONLY;
    }
    if (!host_name.empty() && host_name[0] == '.') {
        attributes |= ATTR_HIDDEN;
    }
    return attributes;
}

int host_folder_set_attributes(int fd, uint8_t attributes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return errno;
    }
    uint32_t vfat = attributes & SETTABLE_FAT_ATTRIBUTES;
    if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &vfat) == 0) {
        return 0; // vfat keeps read-only itself and shows it in the permissions
    }
    mode_t mode = info.st_mode & 07777;
    mode = (attributes & ATTR_READ_ONLY) ? (mode & ~WRITE_BITS) : (mode | OWNER_WRITE);
    return ::fchmod(fd, mode) == 0 ? 0 : errno;
}
