#include "platform/disk/image/medium_cache.h"

#include "platform/disk/medium/drive_number.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace {

using Unit = std::array<uint8_t, SECTOR_DEVICE_UNIT>;

struct MediumCache {
    MediumIdentity identity;
    std::unordered_map<uint64_t, Unit> units; // by offset / SECTOR_DEVICE_UNIT
    bool dropped = false; // the medium is being written: nothing here may be trusted
};

std::shared_ptr<MediumCache> caches[DRIVE_NUMBERS];

void drop_cache(int drive) {
    if (drive > 0 && drive < DRIVE_NUMBERS && caches[drive]) {
        caches[drive]->dropped = true;
        caches[drive].reset();
    }
}

// Reads through the cache; whatever is read from the medium is kept while there is room.
struct CachedDevice : SectorDevice {
    std::unique_ptr<SectorDevice> inner;
    std::shared_ptr<MediumCache> cache;
    int drive;

    CachedDevice(std::unique_ptr<SectorDevice> device, std::shared_ptr<MediumCache> shared,
                 int number)
        : inner(std::move(device)), cache(std::move(shared)), drive(number) {}

    bool read(uint64_t offset, std::span<uint8_t> out) override {
        if (cache->dropped) {
            return inner->read(offset, out);
        }
        uint64_t first = offset / SECTOR_DEVICE_UNIT;
        size_t count = out.size() / SECTOR_DEVICE_UNIT;
        bool all_kept = true;
        for (size_t i = 0; i < count && all_kept; ++i) {
            all_kept = cache->units.contains(first + i);
        }
        if (all_kept) {
            for (size_t i = 0; i < count; ++i) {
                const Unit& unit = cache->units.at(first + i);
                std::copy(unit.begin(), unit.end(), out.subspan(i * SECTOR_DEVICE_UNIT).begin());
            }
            return true;
        }
        if (!inner->read(offset, out)) {
            return false;
        }
        for (size_t i = 0; i < count && cache->units.size() < MEDIUM_CACHE_UNITS; ++i) {
            Unit& unit = cache->units[first + i];
            std::copy_n(out.subspan(i * SECTOR_DEVICE_UNIT).begin(), SECTOR_DEVICE_UNIT,
                        unit.begin());
        }
        return true;
    }
    // File data would only push the FAT and the directories out of the cache.
    bool read_once(uint64_t offset, std::span<uint8_t> out) override {
        return inner->read_once(offset, out);
    }
    bool write(uint64_t offset, std::span<const uint8_t> data) override {
        drop_cache(drive);
        return inner->write(offset, data);
    }
    uint64_t size() const override { return inner->size(); }
    bool writable() const override { return inner->writable(); }
    std::unique_ptr<SectorDevice> reopen_for_writing(int& error) const override {
        drop_cache(drive);
        return inner->reopen_for_writing(error);
    }
    std::string last_failure() const override { return inner->last_failure(); }
    std::optional<MediumIdentity> identity() const override { return inner->identity(); }
    // File data is read past the cache anyway.
    std::unique_ptr<SectorDevice> reader_for_thread() const override {
        return inner->reader_for_thread();
    }
};

// For a block device: its boot sector read again; one that differs from the kept one is a
// new diskette, and the sectors kept go.
void check_boot_sector(MediumCache& cache, SectorDevice& device) {
    Unit boot{};
    if (!device.read(0, boot)) {
        cache.units.clear(); // the volume's own read will meet the failure and report it
        return;
    }
    auto kept = cache.units.find(0);
    if (kept == cache.units.end() || kept->second != boot) {
        cache.units.clear();
        cache.units[0] = boot;
    }
}

} // namespace

std::unique_ptr<SectorDevice> cached_device(int drive, std::unique_ptr<SectorDevice> device) {
    if (drive <= 0 || drive >= DRIVE_NUMBERS) {
        return device;
    }
    std::optional<MediumIdentity> identity = device->identity();
    if (device->writable() || !identity) {
        drop_cache(drive);
        return device;
    }
    std::shared_ptr<MediumCache>& cache = caches[drive];
    if (!cache || cache->identity != *identity) {
        cache = std::make_shared<MediumCache>();
        cache->identity = *identity;
    }
    if (identity->check_boot_sector) {
        check_boot_sector(*cache, *device);
    }
    return std::make_unique<CachedDevice>(std::move(device), cache, drive);
}

void reset_medium_caches() {
    for (int drive = 1; drive < DRIVE_NUMBERS; ++drive) {
        drop_cache(drive);
    }
}
