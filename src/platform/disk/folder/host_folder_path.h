// Paths inside a host-folder volume, opened folder by folder from the volume's root: no
// symbolic link is followed below the root and no folder already on the path is entered
// again, so every name resolved lies inside the volume and a walk cannot go round.
#pragma once

#include "platform/disk/folder/host_folder_names.h"
#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/drive_medium.h"

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

struct HostFolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const HostFolderId&) const = default;
};

struct HostDir {
    UniqueFd fd;
    std::vector<HostFolderId> path; // the root down to this folder, itself included
    std::shared_ptr<const HostFolderListing> listing;
};

// Opens the folder named by the first `count` parts. DOS_ERR_PATH_NOT_FOUND when one is
// missing, unreadable, no folder (a link to one included) or a folder already on the path.
DosError host_dir_open(const std::string& root, const std::vector<std::string>& parts, size_t count,
                       HostDir& dir);
// True when `info` is a folder already on the path down to `dir`.
bool host_dir_on_path(const HostDir& dir, const struct stat& info);

// The last name of a DOS path in its open folder.
struct HostEntry {
    HostDir dir;
    std::string dos_name;           // as asked for, upper case
    const HostFolderName* existing; // in dir.listing; nullptr when there is no such entry
    struct stat info;               // the entry itself (links not followed) when it exists
};
// DOS_ERR_PATH_NOT_FOUND when a folder on the way is missing, DOS_ERR_FILE_NOT_FOUND for
// the root itself.
DosError host_entry_resolve(const std::string& root, const char* path, HostEntry& entry);
