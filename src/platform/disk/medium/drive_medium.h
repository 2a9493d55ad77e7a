// Finding the medium of a drive and opening it, with device errors handed to the
// critical-error handler. Every access looks again; only what was read of a medium that has
// not changed since is kept (medium_cache.h), and the image of a packed medium while its
// file stays the same (packed_medium.h).
#pragma once

#include "platform/disk/medium/sector_device.h"

#include <memory>
#include <string>
#include <utility>

// Thrown inside the drive layer when the user answers Fail to a critical error; the public
// drive calls turn it into DOS_ERR_FAIL.
struct DeviceFailed {};

// An owned host file descriptor, closed on every way out.
struct UniqueFd {
    int fd = -1;
    UniqueFd() = default;
    explicit UniqueFd(int value) : fd(value) {}
    UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();
};

// Asks the critical-error handler about `drive` (1 = A:). Returns when it answers Retry;
// throws DeviceFailed when it answers Fail (its own exceptions pass through).
void device_error(int code, int drive);

// $TAMSOLIN_DRIVE_X (empty when unset) and <drive map folder>drives/X; the variable
// wins, and a DriveOverride wins over both. A medium slot's path is its source's.
std::string drive_variable_path(int drive);
std::string drive_link_path(int drive);
std::string drive_medium_path(int drive);

// Puts the host path `path` in `drive` for as long as the guard lives, as if the user had
// inserted that diskette: for one access, after which the drive is what the variable or
// the link say again. Guards nest; the newest wins.
// A hard-disk image is read through its partition `partition` (1 to 4), or with 0 through
// its first FAT12/FAT16 one.
struct DriveOverride {
    DriveOverride(int drive, std::string path, int partition = 0);
    ~DriveOverride();
    DriveOverride(const DriveOverride&) = delete;
    DriveOverride& operator=(const DriveOverride&) = delete;

    int drive;
    std::string previous; // the override this one hides, or empty
    int previous_partition;
};
bool drive_overridden(int drive);

// A source named by its host path: an image, a device or a folder; a hard-disk image read
// through its partition `partition` (1 to 4), or with 0 through its first FAT12/FAT16 one.
struct MediumSource {
    std::string path;
    int partition = 0;
};
// Binds a free medium slot (drive_number.h) to `source` for as long as it lives: the drive
// layer reads the slot as it reads a drive, while the letters, the drive map and the current
// drive stay as they are. Throws std::length_error when every slot is bound.
struct OpenedMedium {
    explicit OpenedMedium(MediumSource source);
    ~OpenedMedium();
    OpenedMedium(const OpenedMedium&) = delete;
    OpenedMedium& operator=(const OpenedMedium&) = delete;

    int slot;
};
bool medium_slot_bound(int drive);
// Every drive back to what its variable or link says, every slot unbound. Only for when no
// guard or opened medium lives: a guard would later put back what it hid.
void reset_drive_overrides();
// The partition of a hard-disk image the drive reads: the override's or the slot's source's;
// 0, the first FAT12/FAT16 one, when neither is held.
int drive_partition(int drive);
// False when the drive's path names nothing that exists: an access would find it not ready.
bool drive_holds_medium(int drive);
// The path with every link followed, absolute; empty when it names no regular file.
std::string resolved_file_path(const std::string& path);
// The image file the drive holds now, as an absolute path with every link followed; empty
// when the drive holds no regular file (no medium, a folder or a device).
std::string drive_image_path(int drive);

enum class MediumKind { IMAGE, FOLDER };
struct Medium {
    MediumKind kind;
    std::string path;
    std::unique_ptr<SectorDevice> device; // images only: writable when asked for writing
};
// Looks the medium up and opens an image. A missing medium is "not ready", an image that
// cannot be written is "write-protected" (asked only when `for_write`), anything else that
// is neither a file, a block device nor a folder is "unknown media".
Medium open_medium(int drive, bool for_write);

// The same image opened again for writing, for a file opened to read and write once it is
// first written: write protection shows only when a write is attempted.
std::unique_ptr<SectorDevice> reopen_for_writing(int drive, const SectorDevice& device);
