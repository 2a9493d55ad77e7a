#include "platform/disk/drive_volume.h"

#include "platform/disk/medium_cache.h"
#include "platform/disk/packed_medium.h"
#include "platform/host/system.h"

DriveVolume open_drive_volume(int drive, bool for_write) {
    for (;;) {
        forget_packed_refusal(drive);
        Medium medium = open_medium(drive, for_write);
        DriveVolume volume{};
        if (medium.kind == MediumKind::FOLDER) {
            forget_packed_medium(drive);
            volume.folder = true;
            volume.root = medium.path;
            return volume;
        }
        if (fat_mount(volume.fat, cached_device(drive, std::move(medium.device)), drive)) {
            forget_packed_medium(drive);
            return volume;
        }
        // Not a FAT volume as it lies: a compressed or archived image or a sector dump,
        // told by its content, is mounted from memory. Plain images never come here.
        PackedKind kind = medium_packed_kind(*volume.fat.device, medium.path);
        if (kind == PackedKind::NONE) {
            forget_packed_medium(drive);
            device_error(CRIT_UNKNOWN_MEDIA, drive);
            continue;
        }
        int refusal = 0;
        std::unique_ptr<SectorDevice> device =
            open_packed_medium(drive, medium.path, kind, for_write, refusal);
        if (!device) {
            device_error(refusal, drive);
            continue;
        }
        if (fat_mount(volume.fat, std::move(device), drive)) {
            return volume;
        }
        device_error(CRIT_UNKNOWN_MEDIA, drive);
    }
}
