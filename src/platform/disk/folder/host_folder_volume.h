// A drive whose medium is a host folder (a mounted floppy, a stick, any folder): DOS
// names and attributes over the host's files. `root` is the folder's host path.
#pragma once

#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/drive_medium.h"

#include <cstdint>
#include <string>
#include <vector>

// `long_names`, when given, receives each entry's host name in step with `found`.
DosError host_folder_search(const std::string& root, const char* pattern, uint8_t mask,
                            std::vector<DosFindData>& found,
                            std::vector<std::string>* long_names = nullptr);
// Open and create give a host descriptor; write failures of the medium go to the
// critical-error handler for `drive` (1 = A:) as write protection.
DosError host_folder_open(int drive, const std::string& root, const char* path, int mode,
                          UniqueFd& fd);
DosError host_folder_create(int drive, const std::string& root, const char* path,
                            uint8_t attributes, UniqueFd& fd);
DosError host_folder_delete(int drive, const std::string& root, const char* path);
DosError host_folder_rename(int drive, const std::string& root, const char* from, const char* to);
DosError host_folder_get_attributes(const std::string& root, const char* path, uint8_t& attributes);
// The entry's host name, which its DOS name stands for.
DosError host_folder_long_name(const std::string& root, const char* path, std::string& long_name);
DosError host_folder_set_attributes(int drive, const std::string& root, const char* path,
                                    uint8_t attributes);
DosError host_folder_free_space(const std::string& root, DiskFreeSpace& space);
// A boot sector describing the folder's file system: its 16-bit total-sector count is the
// size in 512-byte sectors, or 0 when that does not fit.
void host_folder_boot_sector(const std::string& root, uint8_t sector[512]);
