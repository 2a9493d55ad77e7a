// A medium as whole sectors: what a FAT volume reads and writes through, whatever holds
// the image (a file, a block device).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

// Offsets and lengths of every transfer are multiples of this.
constexpr uint32_t SECTOR_DEVICE_UNIT = 512;

// What tells whether a medium is still the one seen before: an image file's device, inode,
// size, modification and change times; a block device's device number and size, its content to be
// checked by its boot sector, since a diskette changed in the drive keeps them all.
struct MediumIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0; // changes with every change of the file, a rename included
    bool check_boot_sector = false;
    bool operator==(const MediumIdentity&) const = default;
};

struct SectorDevice {
    virtual ~SectorDevice() = default;
    // Whole sectors. false on a failure (an I/O error, a sector past the end), with the
    // cause in last_failure().
    virtual bool read(uint64_t offset, std::span<uint8_t> out) = 0;
    // The same for a file's data, read once and not looked at again: a device that keeps
    // what it reads need not keep this.
    virtual bool read_once(uint64_t offset, std::span<uint8_t> out) { return read(offset, out); }
    virtual bool write(uint64_t offset, std::span<const uint8_t> data) = 0;
    virtual uint64_t size() const = 0; // bytes
    virtual bool writable() const = 0;
    // The same medium again, opened for writing: a device opened to read is replaced by
    // this once a file on it is first written. nullptr when it may not be written, with the
    // host's error number in `error` (EACCES for a medium without write permission).
    virtual std::unique_ptr<SectorDevice> reopen_for_writing(int& error) const = 0;
    // Why the last read or write failed, in words for an error report.
    virtual std::string last_failure() const = 0;
    // The medium's identity now; nullopt when it cannot be told.
    virtual std::optional<MediumIdentity> identity() const { return std::nullopt; }
    // Another reader of the same medium, for a worker thread to read file data through
    // while this device is used on its own thread; nullptr when the device has none.
    virtual std::unique_ptr<SectorDevice> reader_for_thread() const { return nullptr; }
};

// Opens the image at `path` as the kind of device it is: an image file or a block device.
// nullptr when it cannot be opened, with the host's error number in `error`.
std::unique_ptr<SectorDevice> open_sector_device(const std::string& path, bool for_write,
                                                 int& error);
