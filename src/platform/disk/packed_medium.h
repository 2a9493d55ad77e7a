// Media that are not a plain image: a container (a compressed or archived image) or an
// ImageDisk dump. They are told by their first bytes, never by their names, and loaded
// into memory once for each insertion. Both are read-only.
#pragma once

#include "platform/disk/memory_image.h"
#include "platform/disk/sector_device.h"

#include <memory>
#include <string>

enum class PackedKind { NONE, CONTAINER, IMAGE_DISK };

// What the file open on `fd` holds, by its first bytes; NONE for a plain image.
PackedKind packed_kind(int fd);

struct PackedLoad {
    std::shared_ptr<const MemoryImage> image; // null when the medium is refused
    int refusal = 0;    // then the critical-error code: not ready, or unknown media
    std::string reason; // and why, in a few words
};

// The image of the packed medium open on `fd` in `drive` (1 = A:). A file unchanged since
// the drive last loaded it (the same device, inode, size and modification time) gives the
// same outcome again without being read; any other file is a new insertion.
std::shared_ptr<const PackedLoad> load_packed_medium(int drive, int fd, PackedKind kind);

// The drive's medium at `path`, when it is a packed one.
struct PackedOpen {
    bool packed = false;                  // false: a plain image, to be opened as such
    std::unique_ptr<SectorDevice> device; // read-only, when the image could be had
    int refusal = 0;                      // otherwise the critical-error code
};
// A packed medium asked for writing is refused as write-protected, without being loaded.
PackedOpen open_packed_medium(int drive, const std::string& path, bool for_write);

// Lets go of what the drive loaded last: its medium is no longer a packed one.
void forget_packed_medium(int drive);

// Why the medium of `drive` was refused at its last load; empty when it was not.
std::string packed_medium_refusal(int drive);
