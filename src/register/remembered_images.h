// The diskettes whose images the catalogue remembers: a command that wants the diskette of
// a disk finds its image in the current drive for that access, as if the user had inserted
// it, while the image is still where it was and unchanged; and a diskette without marker
// is known by the remembered image the drive holds.
#pragma once

#include "platform/disk/medium/drive_medium.h"
#include "register/disk_marker.h"

#include <optional>

// Puts disk_id's remembered image in the current drive for the guard's life when the image
// is still there with the identity it was remembered with; otherwise the drive stays as
// it is and the user inserts the diskette as ever.
struct RememberedImageInDrive {
    explicit RememberedImageInDrive(const char* disk_id);
    std::optional<DriveOverride> held;
};

// Puts disk_id's remembered image in the current drive for the guard's life even when it
// has changed since it was remembered, for Update of the disk the user named; nothing when
// no image is remembered for it or none is there.
struct NamedImageInDrive {
    explicit NamedImageInDrive(const char* disk_id);
    std::optional<DriveOverride> held;
    bool changed = false; // the image is not what was remembered
};

// The disk whose remembered image lies where the current drive's image file is, whatever
// has become of it: for Update of a diskette that carries no marker (a packed or read-only
// image). False when the drive holds no image file remembered for a registered disk.
bool disk_remembered_at_drive_image(char id_out[MARKER_ID_SIZE]);

// True when the catalogue remembers the image of at least one disk.
bool any_remembered_image();

// The ID of the diskette in the current drive: its marker's, or for a diskette without
// marker that of the disk whose remembered image the drive holds, unchanged. False when
// it is neither.
bool identify_diskette(char id_out[MARKER_ID_SIZE]);
// True when the diskette in the current drive is disk_id by identify_diskette.
bool diskette_is(const char* disk_id);
// After the diskette in the current drive was registered or read anew as disk_id: an image
// file is remembered as the disk's source as it is now; any other medium drops the disk's
// line, since the image remembered before no longer stands for what is catalogued.
void remember_drive_source(const char* disk_id);
