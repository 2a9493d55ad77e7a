// The content of an image file as a drive reads it, for knowing a diskette by its bytes
// wherever it lies: a plain image is its bytes, a compressed or archived one the image
// that comes out of it, so that a gzipped copy of an image is known as the same diskette.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The content hash of the diskette image at `path` (the hash kept for files, of the image's
// bytes); nullopt when it cannot be read, or a container holds no single image.
std::optional<uint64_t> image_content_hash(const std::string& path);
