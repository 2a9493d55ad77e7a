// What a registered source (an image file, a device or a folder) looks like now, so that the
// catalogue can tell later whether the same content is still at the same path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class SourceKind { IMAGE, DEVICE, FOLDER };

struct SourceIdentity {
    SourceKind kind = SourceKind::IMAGE;
    uint64_t size = 0;        // bytes; 0 for a folder
    int64_t mtime_ns = 0;     // modification time, nanoseconds since the epoch
    uint64_t fingerprint = 0; // hash of the boot sector and the first FAT sector; 0 for a folder
    bool operator==(const SourceIdentity&) const = default;
};

// Bytes hashed into the fingerprint: the first two 512-byte sectors.
constexpr uint32_t SOURCE_FINGERPRINT_BYTES = 1024;

// The identity of `path` (links followed) as it is now; nullopt when it is missing,
// unreadable or neither a regular file, a block device nor a folder.
std::optional<SourceIdentity> identify_source(const std::string& path);
bool same_identity(const SourceIdentity& a, const SourceIdentity& b);
// True when the source may not be changed: it cannot be opened for writing, no one has the
// permission to write it (a file made read-only, which the superuser could still write),
// or it is a compressed, archived or ImageDisk image.
bool source_read_only(const std::string& path);
// The path made absolute against the current folder, "." and ".." taken out; links are
// kept as named.
std::string absolute_source_path(const std::string& path);
// The fingerprint of the leading bytes of an image (fewer than SOURCE_FINGERPRINT_BYTES when
// the image is shorter).
uint64_t source_fingerprint(const void* bytes, size_t count);
