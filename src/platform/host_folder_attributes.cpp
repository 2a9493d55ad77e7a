/*
 * Translates between DOS attribute bytes and what the host keeps for a file. Both directions try
 * the FAT call on a descriptor of their own first and fall back to the permissions when the open
 * or the call fails. In the fallback only read-only can be changed, as the other attributes are
 * derived from the file's type and name.
 */
#include "platform/host_folder_attributes.h"

#include "platform/dos_files.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The FAT attributes of a file on a vfat mount; false on any other file system.
bool vfat_attributes(const std::string& host_path, uint32_t& attributes) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    bool known = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0;
    ::close(fd);
    return known;
}

} // namespace

uint8_t host_folder_attributes(const std::string& host_path, const std::string& host_name,
                               const struct stat& info) {
    uint32_t vfat = 0;
    if (vfat_attributes(host_path, vfat)) {
        return static_cast<uint8_t>(vfat & 0x3F);
    }
    uint8_t attributes = S_ISDIR(info.st_mode) ? ATTR_DIRECTORY : ATTR_ARCHIVE;
    if (!S_ISDIR(info.st_mode) && (info.st_mode & 0222) == 0) {
        attributes |= ATTR_READ_ONLY;
    }
    if (!host_name.empty() && host_name[0] == '.') {
        attributes |= ATTR_HIDDEN;
    }
    return attributes;
}

int host_folder_set_attributes(const std::string& host_path, uint8_t attributes) {
    struct stat info {};
    if (::stat(host_path.c_str(), &info) != 0) {
        return errno;
    }
    int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        // Drops the volume and directory bits, which describe the entry's kind and are not for a
        // caller to change.
        uint32_t vfat = attributes & 0x27u;
        if (::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &vfat) == 0) {
            ::close(fd);
            return 0; // vfat keeps read-only itself and shows it in the permissions
        }
        ::close(fd);
    }
    mode_t mode = info.st_mode & 07777;
    // Setting read-only turns 0664 into 0444; clearing it again gives 0644, because only the
    // owner's write bit comes back.
    mode = (attributes & ATTR_READ_ONLY) ? (mode & ~mode_t{0222}) : (mode | 0200);
    return ::chmod(host_path.c_str(), mode) == 0 ? 0 : errno;
}
