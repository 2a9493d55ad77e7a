#include "platform/disk/image/memory_image_device.h"

#include <cerrno>

namespace {

struct MemoryImageDevice : SectorDevice {
    std::shared_ptr<const MemoryImage> image;
    std::string failure;

    explicit MemoryImageDevice(std::shared_ptr<const MemoryImage> held) : image(std::move(held)) {}

    bool read(uint64_t offset, std::span<uint8_t> out) override {
        if (memory_image_read(*image, offset, out)) {
            return true;
        }
        failure = offset + out.size() > image->bytes.size() ? "the medium ends before the sector"
                                                            : "the sector is unreadable";
        return false;
    }
    bool write(uint64_t, std::span<const uint8_t>) override {
        failure = "the medium is read-only";
        return false;
    }
    uint64_t size() const override { return image->bytes.size(); }
    bool writable() const override { return false; }
    std::unique_ptr<SectorDevice> reopen_for_writing(int& error) const override {
        error = EROFS;
        return nullptr;
    }
    std::string last_failure() const override { return failure; }
};

} // namespace

std::unique_ptr<SectorDevice> memory_image_device(std::shared_ptr<const MemoryImage> image) {
    return std::make_unique<MemoryImageDevice>(std::move(image));
}
