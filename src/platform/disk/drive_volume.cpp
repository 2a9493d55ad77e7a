#include "platform/disk/drive_volume.h"

#include "platform/host/system.h"

DriveVolume open_drive_volume(int drive, bool for_write) {
    for (;;) {
        Medium medium = open_medium(drive, for_write);
        DriveVolume volume{};
        if (medium.kind == MediumKind::FOLDER) {
            volume.folder = true;
            volume.root = medium.path;
            return volume;
        }
        if (fat_mount(volume.fat, std::move(medium.device), drive)) {
            return volume;
        }
        device_error(CRIT_UNKNOWN_MEDIA, drive);
    }
}
