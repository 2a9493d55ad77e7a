// Media that are not a plain image: a container (a compressed or archived image) or an
// ImageDisk dump. They are told by their first bytes, never by their names, and loaded
// into memory once for each insertion. Both are read-only.
#pragma once

#include "platform/disk/image/memory_image.h"
#include "platform/disk/medium/sector_device.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

enum class PackedKind { NONE, CONTAINER, IMAGE_DISK };

// What a file holds, told by its first bytes (up to CONTAINER_SIGNATURE_BYTES); NONE for a
// plain image.
PackedKind packed_kind(std::span<const uint8_t> head);

// The kind of the image file at `path`, opened as `device`: its first sector is read through
// the device, which a plain image's mount reads next anyway; a file shorter than a sector
// is read directly.
PackedKind medium_packed_kind(SectorDevice& device, const std::string& path);

struct PackedLoad {
    std::shared_ptr<const MemoryImage> image; // null when the medium is refused
    int refusal = 0;    // then the critical-error code: not ready, or unknown media
    std::string reason; // and why, in a few words
};

// The image of the packed medium open on `fd` in `drive` (1 = A:). A file unchanged since
// the drive last loaded it (the same device, inode, size and modification time) gives the
// same outcome again without being read, unless that was a failed read; any other file is
// a new insertion.
std::shared_ptr<const PackedLoad> load_packed_medium(int drive, int fd, PackedKind kind);

// The packed medium of `kind` at `path` in `drive`: a read-only device over its image, or
// none with the critical-error code in `refusal`. Asked for writing, it is refused as
// write-protected without being loaded.
std::unique_ptr<SectorDevice> open_packed_medium(int drive, const std::string& path,
                                                 PackedKind kind, bool for_write, int& refusal);

// The size of the image the drive's packed medium holds, as last loaded; none when the
// drive's medium is not a packed one.
std::optional<uint64_t> packed_image_bytes(int drive);

// Lets go of what the drive loaded last: its medium is no longer a packed one.
void forget_packed_medium(int drive);

// Why the drive's medium was refused when it was last opened, when its content told more than
// "unknown media" (a packed image, a hard-disk image); empty when it was not refused, or the
// drive was opened anew since (forget_packed_refusal).
std::string medium_refusal(int drive);
void note_medium_refusal(int drive, std::string reason);
void forget_packed_refusal(int drive);
// Lets go of every drive's packed image and refusal, as at start.
void reset_packed_media();
