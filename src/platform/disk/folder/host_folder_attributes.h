// DOS attributes of files in a host folder: read-only from the permissions, hidden for
// names beginning with a dot, archive for files; on a vfat mount the FAT attributes
// themselves, through the kernel's FAT attribute calls. A symbolic link is an entry of its
// own: a plain file whose attributes cannot be changed.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

// `info` is the entry `host_name` of the open folder `dir_fd`, links not followed.
uint8_t host_folder_attributes(int dir_fd, const std::string& host_name, const struct stat& info);
// Sets read-only through the permissions and the rest where the file system keeps them, on
// the open file `fd`. Returns the errno of a failed change, 0 on success.
int host_folder_set_attributes(int fd, uint8_t attributes);
