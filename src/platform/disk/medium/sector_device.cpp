#include "platform/disk/medium/sector_device.h"

#include "platform/disk/medium/drive_medium.h"
#include "platform/disk/medium/injected_faults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A medium reached through a host file descriptor; the kinds differ in how they learn
// their size.
struct DescriptorDevice : SectorDevice {
    UniqueFd fd;
    bool opened_for_write;
    std::string failure;

    DescriptorDevice(UniqueFd opened, bool for_write)
        : fd(std::move(opened)), opened_for_write(for_write) {}

    bool read(uint64_t offset, std::span<uint8_t> out) override {
        return transfer(offset, out.data(), out.size(), false);
    }
    bool write(uint64_t offset, std::span<const uint8_t> data) override {
        return transfer(offset, const_cast<uint8_t*>(data.data()), data.size(), true);
    }
    bool writable() const override { return opened_for_write; }
    std::string last_failure() const override { return failure; }

    // A descriptor of its own for the same open file, which only pread reaches through.
    UniqueFd shared_descriptor() const { return UniqueFd{::fcntl(fd.fd, F_DUPFD_CLOEXEC, 0)}; }

    // The descriptor of the same open file, again and for writing.
    UniqueFd reopen_descriptor(int& error) const {
        struct stat info {};
        // An image without any write permission is a write-protected diskette, also for
        // root, whom the permissions would not stop.
        if (::fstat(fd.fd, &info) == 0 && (info.st_mode & 0222) == 0) {
            error = EACCES;
            return UniqueFd{};
        }
        std::string self = "/proc/self/fd/" + std::to_string(fd.fd);
        UniqueFd reopened{::open(self.c_str(), O_RDWR | O_CLOEXEC)};
        error = reopened.fd < 0 ? errno : 0;
        return reopened;
    }

  private:
    bool transfer(uint64_t offset, uint8_t* bytes, size_t length, bool writing) {
        int injected = 0;
        if (fault_here(writing ? FaultPoint::SECTOR_WRITE : FaultPoint::SECTOR_READ, injected)) {
            failure = std::strerror(injected);
            return false;
        }
        size_t done = 0;
        while (done < length) {
            auto at = static_cast<off_t>(offset + done);
            ssize_t moved = writing ? ::pwrite(fd.fd, bytes + done, length - done, at)
                                    : ::pread(fd.fd, bytes + done, length - done, at);
            if (moved < 0 && errno == EINTR) {
                continue;
            }
            if (moved < 0) {
                failure = std::strerror(errno);
                return false;
            }
            if (moved == 0) {
                failure = "the medium ends before the sector";
                return false;
            }
            done += static_cast<size_t>(moved);
        }
        return true;
    }
};

struct ImageFile : DescriptorDevice {
    using DescriptorDevice::DescriptorDevice;

    uint64_t size() const override {
        struct stat info {};
        return ::fstat(fd.fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    }
    std::unique_ptr<SectorDevice> reopen_for_writing(int& error) const override {
        UniqueFd reopened = reopen_descriptor(error);
        return reopened.fd < 0 ? nullptr : std::make_unique<ImageFile>(std::move(reopened), true);
    }
    std::unique_ptr<SectorDevice> reader_for_thread() const override {
        UniqueFd reader = shared_descriptor();
        return reader.fd < 0 ? nullptr : std::make_unique<ImageFile>(std::move(reader), false);
    }
    std::optional<MediumIdentity> identity() const override {
        struct stat info {};
        if (::fstat(fd.fd, &info) != 0) {
            return std::nullopt;
        }
        constexpr int64_t NS_PER_SECOND = 1000000000;
        return MediumIdentity{static_cast<uint64_t>(info.st_dev),
                              static_cast<uint64_t>(info.st_ino),
                              static_cast<uint64_t>(info.st_size),
                              info.st_mtim.tv_sec * NS_PER_SECOND + info.st_mtim.tv_nsec,
                              info.st_ctim.tv_sec * NS_PER_SECOND + info.st_ctim.tv_nsec,
                              false};
    }
};

struct BlockDevice : DescriptorDevice {
    using DescriptorDevice::DescriptorDevice;

    uint64_t size() const override {
        uint64_t bytes = 0;
        return ::ioctl(fd.fd, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
    }
    std::unique_ptr<SectorDevice> reopen_for_writing(int& error) const override {
        UniqueFd reopened = reopen_descriptor(error);
        return reopened.fd < 0 ? nullptr : std::make_unique<BlockDevice>(std::move(reopened), true);
    }
    std::unique_ptr<SectorDevice> reader_for_thread() const override {
        UniqueFd reader = shared_descriptor();
        return reader.fd < 0 ? nullptr : std::make_unique<BlockDevice>(std::move(reader), false);
    }
    // The kernel drops a changed medium's size and buffers itself; the same size with new
    // content shows in the boot sector.
    std::optional<MediumIdentity> identity() const override {
        struct stat info {};
        if (::fstat(fd.fd, &info) != 0) {
            return std::nullopt;
        }
        return MediumIdentity{static_cast<uint64_t>(info.st_rdev), 0, size(), 0, 0, true};
    }
};

} // namespace

std::unique_ptr<SectorDevice> open_sector_device(const std::string& path, bool for_write,
                                                 int& error) {
    UniqueFd fd{::open(path.c_str(), (for_write ? O_RDWR : O_RDONLY) | O_CLOEXEC)};
    struct stat info {};
    if (fd.fd < 0 || ::fstat(fd.fd, &info) != 0) {
        error = errno;
        return nullptr;
    }
    error = 0;
    if (S_ISBLK(info.st_mode)) {
        return std::make_unique<BlockDevice>(std::move(fd), for_write);
    }
    return std::make_unique<ImageFile>(std::move(fd), for_write);
}
