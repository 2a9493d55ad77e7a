#include "platform/disk/image/memory_image.h"

#include <cstring>

bool memory_image_read(const MemoryImage& image, uint64_t offset, std::span<uint8_t> out) {
    if (offset % MEMORY_IMAGE_UNIT != 0 || out.size() % MEMORY_IMAGE_UNIT != 0) {
        return false;
    }
    if (offset > image.bytes.size() || out.size() > image.bytes.size() - offset) {
        return false;
    }
    if (!image.unreadable.empty()) {
        size_t first = static_cast<size_t>(offset / MEMORY_IMAGE_UNIT);
        for (size_t unit = first; unit < first + out.size() / MEMORY_IMAGE_UNIT; ++unit) {
            if (image.unreadable[unit]) {
                return false;
            }
        }
    }
    std::memcpy(out.data(), image.bytes.data() + offset, out.size());
    return true;
}
