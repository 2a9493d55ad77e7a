// DOS file services. A path that begins with a drive letter and a colon addresses that
// drive (a FAT image, a device or a folder, looked up afresh at every call); any other
// path is a host path. Every call answers 0 or a DOS error code; device errors on a drive
// first go to the critical-error handler, whose Retry repeats the access.
#pragma once

#include <cstdint>
#include <string>

constexpr int DOS_OK = 0;
constexpr int DOS_ERR_INVALID_FUNCTION = 1;
constexpr int DOS_ERR_FILE_NOT_FOUND = 2;
constexpr int DOS_ERR_PATH_NOT_FOUND = 3;
constexpr int DOS_ERR_TOO_MANY_FILES = 4;
constexpr int DOS_ERR_ACCESS_DENIED = 5;
constexpr int DOS_ERR_INVALID_HANDLE = 6;
constexpr int DOS_ERR_NO_MEMORY = 8;
constexpr int DOS_ERR_INVALID_DRIVE = 15;
constexpr int DOS_ERR_NO_MORE_FILES = 18;
constexpr int DOS_ERR_FILE_EXISTS = 80;
constexpr int DOS_ERR_FAIL = 83;

constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_HIDDEN = 0x02;
constexpr uint8_t ATTR_SYSTEM = 0x04;
constexpr uint8_t ATTR_VOLUME = 0x08;
constexpr uint8_t ATTR_DIRECTORY = 0x10;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

constexpr int OPEN_READ = 0;
constexpr int OPEN_WRITE = 1;
constexpr int OPEN_READ_WRITE = 2;
// Added to a mode: a host path that is a symbolic link is refused instead of followed.
constexpr int OPEN_NO_FOLLOW = 0x80;

constexpr int SEEK_FROM_START = 0;
constexpr int SEEK_FROM_CURRENT = 1;
constexpr int SEEK_FROM_END = 2;

int dos_open(const char* path, int mode, int& handle);
// Creates or truncates.
int dos_create(const char* path, uint8_t attributes, int& handle);
// Creates a new file with a unique name in the folder `dir` (ending with a separator);
// `path_out` receives its full name, however long the folder's path.
int dos_create_unique(const char* dir, uint8_t attributes, std::string& path_out, int& handle);
int dos_read(int handle, void* buffer, uint32_t count, uint32_t& done);
// A write of 0 bytes sets the file's length to the position, as DOS does.
int dos_write(int handle, const void* buffer, uint32_t count, uint32_t& done);
int dos_seek(int handle, int32_t offset, int whence, uint32_t& position);
// The same with 64-bit positions, so a host file may pass 4 GB; a file on a drive keeps the
// 32 bits DOS gives it.
int dos_seek_long(int handle, int64_t offset, int whence, uint64_t& position);
int dos_close(int handle);
// Commit File: writes everything the system holds of the file to the medium. Host files
// only; a file on a drive answers DOS_ERR_INVALID_FUNCTION.
int dos_commit(int handle);
int dos_delete(const char* path);
int dos_rename(const char* from, const char* to);
// Puts the file `from` in the place of the file `to` in one step, so that `to` names the
// old file or the new one at every moment, never neither. Host paths only.
int dos_replace(const char* from, const char* to);
int dos_get_attributes(const char* path, uint8_t& attributes);
int dos_set_attributes(const char* path, uint8_t attributes);
// True when the file exists and may be written (the run-time's access test, mode 2).
bool dos_access_write(const char* path);
// True when something of that name is at the host path, a dangling link included.
bool host_entry_exists(const char* path);
// True when the host path itself is a plain file: no link, pipe, device or folder.
bool host_is_regular_file(const char* path);
// Number of files open through these services, for tests that check nothing leaks.
int dos_open_file_count();

// Find First / Find Next. The search state lives in the record; searches may nest.
struct DosFindData {
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
    int search_slot; // internal
};
int dos_find_first(const char* pattern, uint8_t attribute_mask, DosFindData& found);
int dos_find_next(DosFindData& found);

// Get Disk Free Space (drive 1 = A:). Values as DOS gives them.
struct DiskFreeSpace {
    uint32_t sectors_per_cluster;
    uint32_t free_clusters;
    uint32_t bytes_per_sector;
    uint32_t total_clusters;
};
int dos_get_free_space(int drive, DiskFreeSpace& space);
// Bytes free for new files on the drive or the host file system that holds `path`.
int dos_get_free_bytes(const char* path, uint64_t& bytes);
// For tests: the figure dos_get_free_bytes reports; a negative value gives the real one back.
void set_free_bytes_for_tests(long long bytes);
// Absolute disk read (drive 0 = A:), `count` sectors from `sector`.
int dos_absolute_read(int drive, uint32_t sector, int count, uint8_t* buffer, uint32_t capacity);

// IOCTL removable-media check (drive 1 = A:): 0 removable, 1 fixed, 15 invalid drive.
int dos_ioctl_removable(int drive);
void dos_set_logical_drive_map(int drive);
// BIOS equipment list; bits 6-7 hold the number of diskette drives minus one.
uint16_t bios_equipment_list();
