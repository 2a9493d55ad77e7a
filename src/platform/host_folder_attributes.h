// DOS attributes of files in a host folder: read-only from the permissions, hidden for
// names beginning with a dot, archive for files; on a vfat mount the FAT attributes
// themselves, through the kernel's FAT attribute calls.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

uint8_t host_folder_attributes(const std::string& host_path, const std::string& host_name,
                               const struct stat& info);
// Sets read-only through the permissions and the rest where the file system keeps them.
// Returns the errno of a failed change of permissions, 0 on success.
int host_folder_set_attributes(const std::string& host_path, uint8_t attributes);
