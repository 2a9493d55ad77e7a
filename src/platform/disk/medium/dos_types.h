// The types of the DOS file services, shared by the drive layer and those above it: the
// error codes, file attributes, open modes, seek origins and the records of Find First and
// Get Disk Free Space.
#pragma once

#include <cstdint>
#include <string>

// What a DOS service answers: DOS_OK or the DOS error code, with DOS's own numbers, which
// reports and messages show.
enum DosError : int {
    DOS_OK = 0,
    DOS_ERR_INVALID_FUNCTION = 1,
    DOS_ERR_FILE_NOT_FOUND = 2,
    DOS_ERR_PATH_NOT_FOUND = 3,
    DOS_ERR_TOO_MANY_FILES = 4,
    DOS_ERR_ACCESS_DENIED = 5,
    DOS_ERR_INVALID_HANDLE = 6,
    DOS_ERR_NO_MEMORY = 8,
    DOS_ERR_INVALID_DRIVE = 15,
    DOS_ERR_NO_MORE_FILES = 18,
    DOS_ERR_GENERAL_FAILURE = 31,
    DOS_ERR_DISK_FULL = 39,
    DOS_ERR_FILE_EXISTS = 80,
    DOS_ERR_FAIL = 83,
};

// The cause in words, for a report of one line.
const char* dos_error_text(DosError error);
// The DOS error for what a host call left in errno: a full disk and a device error as
// what they are, any other refusal as access denied.
DosError dos_error_of_errno(int error);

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

// One found entry of Find First / Find Next; the search state lives in the record.
struct DosFindData {
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
    int search_slot;        // internal
    uint32_t first_cluster; // internal: on a FAT volume, where the entry's chain starts
};

// Get Disk Free Space, values as DOS gives them.
struct DiskFreeSpace {
    uint32_t sectors_per_cluster;
    uint32_t free_clusters;
    uint32_t bytes_per_sector;
    uint32_t total_clusters;
};

// What names a volume beside its files: the label in its root folder (as stored, in the
// internal code page, trailing blanks cut; empty when none) and the serial number of its
// boot sector, when the boot sector has one. A folder drive has neither.
struct VolumeIdentity {
    std::string label;
    bool has_serial = false;
    uint32_t serial = 0;
};
