// A diskette image held in memory: the image inside a compressed or archived container, or
// one decoded from a sector dump. Such an image is read-only: nothing is written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Reads are made in whole units of this size.
constexpr size_t MEMORY_IMAGE_UNIT = 512;

struct MemoryImage {
    std::vector<uint8_t> bytes;
    // One flag per unit, set where the source held no good data (a sector missing from a
    // dump, or read with a data error); empty when every unit reads.
    std::vector<bool> unreadable;
};

// Copies `out.size()` bytes from `offset` (both whole units). False when any unit in the
// range is unreadable or lies past the end; `out` is then left as it may be.
bool memory_image_read(const MemoryImage& image, uint64_t offset, std::span<uint8_t> out);
