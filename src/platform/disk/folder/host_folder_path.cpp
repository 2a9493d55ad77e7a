#include "platform/disk/folder/host_folder_path.h"

#include "platform/base/ascii_text.h"
#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/drive_path.h"

#include <algorithm>
#include <fcntl.h>

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

HostFolderId id_of(const struct stat& info) {
    return {info.st_dev, info.st_ino};
}

// Takes `fd` as the folder at the end of the path, unless it is already on it.
bool enter(HostDir& dir, UniqueFd fd) {
    struct stat info {};
    if (fd.fd < 0 || ::fstat(fd.fd, &info) != 0 || host_dir_on_path(dir, info)) {
        return false;
    }
    auto listing = host_folder_listing(fd.fd);
    if (!listing) {
        return false;
    }
    dir.fd = std::move(fd);
    dir.path.push_back(id_of(info));
    dir.listing = std::move(listing);
    return true;
}

} // namespace

bool host_dir_on_path(const HostDir& dir, const struct stat& info) {
    return S_ISDIR(info.st_mode) &&
           std::find(dir.path.begin(), dir.path.end(), id_of(info)) != dir.path.end();
}

DosError host_dir_open(const std::string& root, const std::vector<std::string>& parts, size_t count,
                       HostDir& dir) {
    dir = HostDir{};
    // The root itself may be a link (a drive is often one); nothing below it is followed.
    if (!enter(dir, UniqueFd{::open(root.c_str(), FOLDER_FLAGS)})) {
        return DOS_ERR_PATH_NOT_FOUND;
    }
    for (size_t i = 0; i < count; ++i) {
        const HostFolderName* name = host_folder_find(*dir.listing, parts[i]);
        if (!name || !enter(dir, UniqueFd{::openat(dir.fd.fd, name->host_name.c_str(),
                                                   FOLDER_FLAGS | O_NOFOLLOW)})) {
            return DOS_ERR_PATH_NOT_FOUND;
        }
    }
    return DOS_OK;
}

DosError host_entry_resolve(const std::string& root, const char* path, HostEntry& entry) {
    std::vector<std::string> parts = drive_path_parts(path);
    if (parts.empty()) {
        return DOS_ERR_FILE_NOT_FOUND;
    }
    DosError result = host_dir_open(root, parts, parts.size() - 1, entry.dir);
    if (result != DOS_OK) {
        return result;
    }
    entry.dos_name = to_upper_ascii(parts.back());
    entry.existing = host_folder_find(*entry.dir.listing, entry.dos_name);
    entry.info = {};
    if (entry.existing && ::fstatat(entry.dir.fd.fd, entry.existing->host_name.c_str(), &entry.info,
                                    AT_SYMLINK_NOFOLLOW) != 0) {
        entry.existing = nullptr; // gone since the folder was listed
    }
    return DOS_OK;
}
