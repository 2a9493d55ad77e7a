// Damaged ImageDisk files through the decoder, and every sector of what it makes of them
// read back. Any crash, sanitizer report or hang is a finding.
#include "platform/disk/image/imd_image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Small enough that a run stays quick, large enough for a whole 360 KB diskette.
constexpr size_t DECODE_LIMIT = 400 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<MemoryImage> image = imd_decode({data, size}, DECODE_LIMIT);
    if (!image) {
        return 0;
    }
    std::vector<uint8_t> sector(MEMORY_IMAGE_UNIT);
    for (size_t offset = 0; offset <= image->bytes.size(); offset += MEMORY_IMAGE_UNIT) {
        memory_image_read(*image, offset, sector);
    }
    return 0;
}
