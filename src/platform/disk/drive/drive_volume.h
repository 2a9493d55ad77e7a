// The volume in a drive, found and mounted afresh for one operation.
#pragma once

#include "platform/disk/fat/fat_volume.h"
#include "platform/disk/medium/dos_types.h"
#include "platform/disk/medium/drive_medium.h"

#include <string>

struct DriveVolume {
    bool folder;
    std::string root; // a folder's host path
    FatVolume fat;    // an image's volume
};

// Looks the medium up and mounts it. A file that holds no FAT12/FAT16 volume, packed or
// not, is "unknown media"; a packed one is read-only; Retry looks at the drive again.
DriveVolume open_drive_volume(int drive, bool for_write);

// Runs the body of a drive call; Fail answered to a critical error gives DOS_ERR_FAIL.
template <typename Body>
DosError drive_call(Body body) {
    try {
        return body();
    } catch (const DeviceFailed&) {
        return DOS_ERR_FAIL;
    }
}
