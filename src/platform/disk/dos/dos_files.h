// DOS file services. A path that begins with a drive letter and a colon addresses that
// drive (a FAT image, a device or a folder, looked up afresh at every call), one that begins
// with a medium slot's root that slot (drive_number.h); any other path is a host path. Every call
// answers DOS_OK or a DOS error code; device errors on a drive first go to the critical-error
// handler, whose Retry repeats the access.
#pragma once

#include "platform/disk/medium/dos_types.h"

#include <cstdint>
#include <string>

DosError dos_open(const char* path, int mode, int& handle);
// Creates or truncates.
DosError dos_create(const char* path, uint8_t attributes, int& handle);
// Creates a new file with a unique name in the folder `dir` (ending with a separator);
// `path_out` receives its full name, however long the folder's path.
DosError dos_create_unique(const char* dir, uint8_t attributes, std::string& path_out, int& handle);
// A name of eight hex digits, drawn at random, as the unique names are made.
constexpr int DOS_UNIQUE_NAME_LENGTH = 8;
std::string dos_unique_name();
// Creates a new host file; DOS_ERR_FILE_EXISTS when there is one of that name.
DosError dos_create_new(const char* path, uint8_t attributes, int& handle);
DosError dos_read(int handle, void* buffer, uint32_t count, uint32_t& done);
// Reads at `offset` of a host file without moving its position, so that several threads may
// read parts of one open file at once; a file on a drive has no such read
// (DOS_ERR_INVALID_HANDLE).
DosError dos_read_at(int handle, void* buffer, uint32_t count, uint64_t offset, uint32_t& done);
// A host file seen whole in memory, read-only, for a pass that reads a large file on several
// threads at once without copying it first: `bytes` shows its `length` bytes until
// dos_unmap, also once the file is closed (nullptr for an empty file). Counts as one read for
// a test's armed fault. The caller keeps the file from being cut meanwhile (the catalogue's
// read lock): a page gone from under the view ends the program. A file on a drive has no such
// view (DOS_ERR_INVALID_HANDLE).
DosError dos_map(int handle, const uint8_t*& bytes, uint64_t& length);
void dos_unmap(const uint8_t* bytes, uint64_t length);
// A write of 0 bytes sets the file's length to the position, as DOS does.
DosError dos_write(int handle, const void* buffer, uint32_t count, uint32_t& done);
DosError dos_seek(int handle, int32_t offset, int whence, uint32_t& position);
// The same with 64-bit positions, so a host file may pass 4 GB; a file on a drive keeps the
// 32 bits DOS gives it.
DosError dos_seek_long(int handle, int64_t offset, int whence, uint64_t& position);
DosError dos_close(int handle);
// Commit File: writes everything the system holds of the file to the medium. Host files
// only; a file on a drive answers DOS_ERR_INVALID_FUNCTION.
DosError dos_commit(int handle);
DosError dos_delete(const char* path);
DosError dos_rename(const char* from, const char* to);
// Puts the file `from` in the place of the file `to` in one step, so that `to` names the
// old file or the new one at every moment, never neither. Host paths only.
DosError dos_replace(const char* from, const char* to);
DosError dos_get_attributes(const char* path, uint8_t& attributes);
// The name a file on a drive carries beside its DOS name: its long name on a FAT volume
// (empty when it has none), its own name in a folder. Host paths have none to give.
DosError dos_get_long_name(const char* path, std::string& long_name);
DosError dos_set_attributes(const char* path, uint8_t attributes);
// True when the file exists and may be written (the run-time's access test, mode 2).
bool dos_access_write(const char* path);
// What the host path itself is, a link not followed.
enum class HostPathKind { NONE, PLAIN_FILE, LINK, OTHER };
HostPathKind host_path_kind(const char* path);
// True when the host path is a folder or a link to one.
bool host_is_folder(const char* path);
// Number of files open through these services, for tests that check nothing leaks.
int dos_open_file_count();

// Find First / Find Next. The search state lives in the record; searches may nest.
DosError dos_find_first(const char* pattern, uint8_t attribute_mask, DosFindData& found);
DosError dos_find_next(DosFindData& found);
// The name the entry that Find First or Find Next just handed out carries beside its DOS
// name, found with it in one reading of the folder: its long name on a FAT volume (empty
// when it has none), its host name in a folder. Valid until the next call of the search.
DosError dos_found_long_name(const DosFindData& found, std::string& long_name);

// The label and serial number of the volume in a drive (1 = A:).
DosError dos_get_volume_identity(int drive, VolumeIdentity& identity);

// Get Disk Free Space (drive 1 = A:).
DosError dos_get_free_space(int drive, DiskFreeSpace& space);
// Bytes free for new files on the drive or the host file system that holds `path`.
DosError dos_get_free_bytes(const char* path, uint64_t& bytes);
// For tests: the figure dos_get_free_bytes reports; a negative value gives the real one back.
void set_free_bytes_for_tests(long long bytes);
// Closes every open handle and forgets the free space set for tests: the services as at start.
void reset_dos_files();
// Absolute disk read (drive 0 = A:), `count` sectors from `sector`.
DosError dos_absolute_read(int drive, uint32_t sector, int count, uint8_t* buffer,
                           uint32_t capacity);

// IOCTL removable-media check (drive 1 = A:): 0 removable, 1 fixed, 15 invalid drive.
int dos_ioctl_removable(int drive);
void dos_set_logical_drive_map(int drive);
// BIOS equipment list; bits 6-7 hold the number of diskette drives minus one.
uint16_t bios_equipment_list();
