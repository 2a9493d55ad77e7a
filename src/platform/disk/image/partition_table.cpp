#include "platform/disk/image/partition_table.h"

#include "platform/base/little_endian.h"

#include <array>
#include <string>

namespace {

// The master boot record: boot code, then four 16-byte entries at 446, then 55h AAh.
//   +0 boot flag (00h or 80h)  +4 type  +8 first sector (LBA, 32 bits)  +12 sector count
constexpr size_t MBR_BYTES = 512;
constexpr size_t MBR_TABLE = 446;
constexpr size_t MBR_ENTRY_BYTES = 16;
constexpr size_t MBR_ENTRIES = 4;
constexpr size_t MBR_SIGNATURE = 510;
constexpr size_t ENTRY_BOOT_FLAG = 0;
constexpr size_t ENTRY_TYPE = 4;
constexpr size_t ENTRY_FIRST_SECTOR = 8;
constexpr size_t ENTRY_SECTORS = 12;
constexpr uint8_t BOOT_FLAG_NONE = 0x00;
constexpr uint8_t BOOT_FLAG_ACTIVE = 0x80;
constexpr uint64_t TABLE_SECTOR_BYTES = 512;

constexpr uint8_t TYPE_EMPTY = 0x00;
constexpr std::array<uint8_t, 4> FAT12_FAT16_TYPES{0x01, 0x04, 0x06, 0x0E};
constexpr std::array<uint8_t, 3> FAT32_TYPES{0x0B, 0x0C, 0x1B};
constexpr std::array<uint8_t, 3> EXTENDED_TYPES{0x05, 0x0F, 0x85};

template <size_t N>
bool is_one_of(uint8_t type, const std::array<uint8_t, N>& types) {
    for (uint8_t listed : types) {
        if (listed == type) {
            return true;
        }
    }
    return false;
}

struct Entry {
    uint8_t type;
    uint64_t offset;
    uint64_t bytes;
};

PartitionLookup refused(std::string reason) {
    return {PartitionFinding::REFUSED, 0, 0, std::move(reason)};
}

struct PartitionDevice : SectorDevice {
    std::unique_ptr<SectorDevice> whole;
    uint64_t offset;
    uint64_t bytes;
    std::string failure;

    PartitionDevice(std::unique_ptr<SectorDevice> medium, uint64_t first, uint64_t length)
        : whole(std::move(medium)), offset(first), bytes(length) {}

    bool within(uint64_t at, size_t length) {
        if (at > bytes || length > bytes - at) {
            failure = "the sector lies past the end of the partition";
            return false;
        }
        failure.clear();
        return true;
    }
    bool read(uint64_t at, std::span<uint8_t> out) override {
        return within(at, out.size()) && whole->read(offset + at, out);
    }
    bool read_once(uint64_t at, std::span<uint8_t> out) override {
        return within(at, out.size()) && whole->read_once(offset + at, out);
    }
    bool write(uint64_t at, std::span<const uint8_t> data) override {
        return within(at, data.size()) && whole->write(offset + at, data);
    }
    uint64_t size() const override { return bytes; }
    bool writable() const override { return whole->writable(); }
    std::unique_ptr<SectorDevice> reopen_for_writing(int& error) const override {
        std::unique_ptr<SectorDevice> reopened = whole->reopen_for_writing(error);
        return reopened ? partition_device(std::move(reopened), offset, bytes) : nullptr;
    }
    std::string last_failure() const override {
        return failure.empty() ? whole->last_failure() : failure;
    }
    std::optional<MediumIdentity> identity() const override { return whole->identity(); }
    std::unique_ptr<SectorDevice> reader_for_thread() const override {
        std::unique_ptr<SectorDevice> reader = whole->reader_for_thread();
        return reader ? partition_device(std::move(reader), offset, bytes) : nullptr;
    }
};

// The four entries of the table in the first sector; false when the sector holds none.
bool read_entries(std::span<const uint8_t> first_sector, std::array<Entry, MBR_ENTRIES>& entries) {
    if (first_sector.size() < MBR_BYTES || first_sector[MBR_SIGNATURE] != 0x55 ||
        first_sector[MBR_SIGNATURE + 1] != 0xAA) {
        return false;
    }
    bool any = false;
    for (size_t i = 0; i < MBR_ENTRIES; ++i) {
        const uint8_t* raw = first_sector.data() + MBR_TABLE + i * MBR_ENTRY_BYTES;
        // Boot code in place of a table has other bytes in the flags: not a table.
        if (raw[ENTRY_BOOT_FLAG] != BOOT_FLAG_NONE && raw[ENTRY_BOOT_FLAG] != BOOT_FLAG_ACTIVE) {
            return false;
        }
        entries[i] = {raw[ENTRY_TYPE], load_32(raw + ENTRY_FIRST_SECTOR) * TABLE_SECTOR_BYTES,
                      load_32(raw + ENTRY_SECTORS) * TABLE_SECTOR_BYTES};
        any = any || entries[i].type != TYPE_EMPTY;
    }
    return any;
}

// A FAT12/FAT16 entry as found; the table sector itself, or a partition past the image's
// end, is damage.
PartitionLookup fat_entry(const Entry& entry, uint64_t medium_bytes) {
    if (entry.offset == 0 || entry.bytes == 0 || entry.offset > medium_bytes ||
        entry.bytes > medium_bytes - entry.offset) {
        return refused("its FAT partition lies outside the image");
    }
    return {PartitionFinding::FOUND, entry.offset, entry.bytes, ""};
}

} // namespace

PartitionLookup find_numbered_partition(std::span<const uint8_t> first_sector,
                                        uint64_t medium_bytes, int number) {
    std::array<Entry, MBR_ENTRIES> entries{};
    if (!read_entries(first_sector, entries)) {
        return refused("an image without a partition table has no partition " +
                       std::to_string(number));
    }
    if (number < 1 || number > PARTITION_NUMBER_MOST ||
        entries[static_cast<size_t>(number - 1)].type == TYPE_EMPTY) {
        return refused("the image's partition table has no partition " + std::to_string(number));
    }
    const Entry& entry = entries[static_cast<size_t>(number - 1)];
    if (is_one_of(entry.type, FAT12_FAT16_TYPES)) {
        return fat_entry(entry, medium_bytes);
    }
    if (is_one_of(entry.type, FAT32_TYPES)) {
        return refused("partition " + std::to_string(number) + " is FAT32");
    }
    if (is_one_of(entry.type, EXTENDED_TYPES)) {
        return refused("partition " + std::to_string(number) +
                       " is an extended partition, which holds the volumes of others");
    }
    return refused("partition " + std::to_string(number) + " is no FAT12 or FAT16 partition");
}

PartitionLookup find_fat_partition(std::span<const uint8_t> first_sector, uint64_t medium_bytes) {
    std::array<Entry, MBR_ENTRIES> entries{};
    if (!read_entries(first_sector, entries)) {
        return {};
    }
    bool fat32 = false;
    bool extended = false;
    for (const Entry& entry : entries) {
        if (is_one_of(entry.type, FAT12_FAT16_TYPES)) {
            return fat_entry(entry, medium_bytes);
        }
        fat32 = fat32 || is_one_of(entry.type, FAT32_TYPES);
        extended = extended || is_one_of(entry.type, EXTENDED_TYPES);
    }
    if (fat32) {
        return refused("a hard-disk image whose FAT partition is FAT32");
    }
    if (extended) {
        return refused("a hard-disk image with its volumes in an extended partition");
    }
    return refused("a hard-disk image without a FAT12 or FAT16 partition");
}

std::unique_ptr<SectorDevice> partition_device(std::unique_ptr<SectorDevice> whole, uint64_t offset,
                                               uint64_t bytes) {
    return std::make_unique<PartitionDevice>(std::move(whole), offset, bytes);
}
