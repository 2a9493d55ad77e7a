#include "platform/disk/drive/drive_volume.h"

#include "platform/disk/image/medium_cache.h"
#include "platform/disk/image/packed_medium.h"
#include "platform/disk/image/partition_table.h"
#include "platform/host/system.h"

#include <vector>

namespace {

// Mounts the first FAT partition of the hard-disk image on fat.device, which holds no volume
// itself; false when it cannot, with the reason in `refusal` if the sector is a partition
// table, empty if it is not.
bool mount_partition(FatVolume& fat, int drive, std::string& refusal) {
    std::vector<uint8_t> first(SECTOR_DEVICE_UNIT);
    if (!fat.device->read(0, first)) {
        return false;
    }
    int number = drive_partition(drive);
    PartitionLookup partition = number == 0
                                    ? find_fat_partition(first, fat.device->size())
                                    : find_numbered_partition(first, fat.device->size(), number);
    if (partition.finding != PartitionFinding::FOUND) {
        refusal = partition.reason;
        return false;
    }
    if (fat_mount(fat, partition_device(std::move(fat.device), partition.offset, partition.bytes),
                  drive)) {
        return true;
    }
    refusal = number == 0 ? "a hard-disk image whose first FAT partition holds no volume"
                          : "partition " + std::to_string(number) + " holds no FAT volume";
    return false;
}

// The volume on `device`, or on the first FAT partition of the hard-disk image there; a
// partition asked for by its number is looked for in the table alone.
bool mount_volume(FatVolume& fat, std::unique_ptr<SectorDevice> device, int drive,
                  std::string& refusal) {
    if (drive_partition(drive) != 0) {
        fat.device = std::move(device);
        return mount_partition(fat, drive, refusal);
    }
    return fat_mount(fat, std::move(device), drive) || mount_partition(fat, drive, refusal);
}

} // namespace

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
        bool numbered = drive_partition(drive) != 0;
        if (numbered) {
            volume.fat.device = cached_device(drive, std::move(medium.device));
        } else if (fat_mount(volume.fat, cached_device(drive, std::move(medium.device)), drive)) {
            forget_packed_medium(drive);
            return volume;
        }
        // Not a FAT volume as it lies: a compressed or archived image or a sector dump,
        // told by its content, is mounted from memory; a plain file may be a hard-disk image.
        std::string why_refused;
        PackedKind kind = medium_packed_kind(*volume.fat.device, medium.path);
        if (kind == PackedKind::NONE) {
            forget_packed_medium(drive);
            if (mount_partition(volume.fat, drive, why_refused)) {
                return volume;
            }
            note_medium_refusal(drive, why_refused);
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
        if (mount_volume(volume.fat, std::move(device), drive, why_refused)) {
            return volume;
        }
        if (!why_refused.empty()) {
            note_medium_refusal(drive, why_refused);
        }
        device_error(CRIT_UNKNOWN_MEDIA, drive);
    }
}
