// The drive layer behind the DOS file services: drive letters A: to O: (1 to 15) and the
// medium slots bound to a source (drive_number.h). The
// medium of a drive is looked up afresh at every call. Paths here are DOS paths on the
// drive, without the letter and colon (for example "\DIR\FILE.TXT").
#pragma once

#include "platform/disk/medium/dos_types.h"

#include <cstdint>
#include <string>

bool drive_exists(int drive);

DosError drive_open(int drive, const char* path, int mode, int& drive_handle);
DosError drive_create(int drive, const char* path, uint8_t attributes, int& drive_handle);
DosError drive_read(int drive_handle, void* buffer, uint32_t count, uint32_t& done);
DosError drive_write(int drive_handle, const void* buffer, uint32_t count, uint32_t& done);
DosError drive_seek(int drive_handle, int32_t offset, int whence, uint32_t& position);
DosError drive_close(int drive_handle);
// Closes every file open on a drive, without telling its holder.
void reset_drive_files();
DosError drive_delete(int drive, const char* path);
DosError drive_rename(int drive, const char* from, const char* to);
DosError drive_get_attributes(int drive, const char* path, uint8_t& attributes);
DosError drive_get_long_name(int drive, const char* path, std::string& long_name);
DosError drive_set_attributes(int drive, const char* path, uint8_t attributes);
DosError drive_find_first(int drive, const char* pattern, uint8_t attribute_mask,
                          DosFindData& found);
DosError drive_find_next(DosFindData& found);
// Ends every search: a search record kept from before is no longer valid.
void reset_drive_searches();
// The long name of the entry that the search handed out last (see dos_found_long_name).
DosError drive_found_long_name(const DosFindData& found, std::string& long_name);
DosError drive_volume_identity(int drive, VolumeIdentity& identity);
DosError drive_get_free_space(int drive, DiskFreeSpace& space);
DosError drive_absolute_read(int drive, uint32_t sector, int count, uint8_t* buffer,
                             uint32_t capacity);
