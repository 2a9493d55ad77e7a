// Diskette images kept compressed (gzip, xz, bzip2, zstd) or as the one image in an archive
// (zip, 7z, rar, tar), read whole into memory through libarchive, and a gzip stream's
// closing check made, which libarchive skips. A container is told by its first bytes,
// never by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The most an image taken out of a container may hold: the largest diskette image, with
// room for the track headers of a sector dump of it.
constexpr size_t CONTAINER_IMAGE_LIMIT = 2880 * 1024 + 64 * 1024;

// How many leading bytes container_signature looks at (a tar header's magic lies at 257).
constexpr size_t CONTAINER_SIGNATURE_BYTES = 512;

// True when `head`, the first bytes of a file, begins as a compressed stream or an archive.
bool container_signature(std::span<const uint8_t> head);

enum class ContainerOutcome { LOADED, NO_IMAGE, SEVERAL_IMAGES, DAMAGED, TOO_LARGE };

struct ContainerLoad {
    ContainerOutcome outcome = ContainerOutcome::DAMAGED;
    std::vector<uint8_t> image; // LOADED: the image's bytes
    std::string reason;         // otherwise: what is wrong, in a few words
    // Bytes taken out of the container; reading stops one byte past `limit`, so a
    // decompression bomb costs no more than that.
    uint64_t bytes_decoded = 0;
};

// Finds the one diskette image in the container open on `fd` (a compressed stream holds
// exactly one; an archive must hold exactly one member of a diskette image's size, or
// else exactly one named as an image) and reads it, never more than `limit` bytes.
ContainerLoad load_container(int fd, size_t limit = CONTAINER_IMAGE_LIMIT);
