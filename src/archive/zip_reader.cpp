#include "archive/header_walk.h"
#include "platform/base/little_endian.h"

namespace {

// Local file header, little-endian:
//
//   0  4  signature 50 4B 03 04 ("PK\3\4"); 50 4B 01 02 starts the central directory
//   4  2  version needed     6  2  flags      8  2  method
//  10  2  DOS time          12  2  DOS date  14  4  CRC-32
//  18  4  packed size       22  4  unpacked size
//  26  2  name length       28  2  extra-field length
//  30     name, extra field, packed data
constexpr uint32_t ZIP_HEADER_SIZE = 30;
constexpr uint32_t ZIP_DATE = 12;
constexpr uint32_t ZIP_PACKED_SIZE = 18;
constexpr uint32_t ZIP_NORMAL_SIZE = 22;
constexpr uint32_t ZIP_NAME_LENGTH = 26;
constexpr uint32_t ZIP_EXTRA_LENGTH = 28;
constexpr uint32_t ZIP_LOCAL_SIGNATURE = 0x04034B50;
constexpr uint32_t ZIP_CENTRAL_SIGNATURE = 0x02014B50;
// Longer names are taken for a damaged header.
constexpr uint32_t ZIP_NAME_LIMIT = 200;

} // namespace

HeaderOutcome read_zip_header(HeaderWalk& walk, ArchiveMember& member) {
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position, ZIP_HEADER_SIZE, done)) {
        return HEADER_FAILED;
    }
    // A file that ends before a whole header (no central directory) is damaged.
    if (done < ZIP_HEADER_SIZE) {
        return fail_header(walk, ARCHIVE_NOT_ZIP);
    }
    const uint8_t* header = walk.header.data();
    uint32_t signature = load_32(header);
    if (signature == ZIP_CENTRAL_SIGNATURE) {
        return HEADER_LIST_END;
    }
    if (signature != ZIP_LOCAL_SIGNATURE) {
        return fail_header(walk, ARCHIVE_NOT_ZIP);
    }
    member.date = load_16(header + ZIP_DATE);
    uint32_t packed = load_32(header + ZIP_PACKED_SIZE);
    member.packed_size = static_cast<int32_t>(packed);
    member.normal_size = static_cast<int32_t>(load_32(header + ZIP_NORMAL_SIZE));
    uint32_t name_length = load_16(header + ZIP_NAME_LENGTH);
    uint32_t extra_length = load_16(header + ZIP_EXTRA_LENGTH);
    if (name_length > ZIP_NAME_LIMIT) {
        return fail_header(walk, ARCHIVE_NOT_ZIP);
    }
    // The name replaces the fixed part in the buffer: every field is taken already.
    if (!read_header_bytes(walk, walk.position + ZIP_HEADER_SIZE, name_length, done)) {
        return HEADER_FAILED;
    }
    if (done < name_length) {
        return fail_header(walk, ARCHIVE_NOT_ZIP);
    }
    member.name = std::string_view(reinterpret_cast<const char*>(walk.header.data()), done);
    walk.position += ZIP_HEADER_SIZE + name_length + extra_length + int64_t{packed};
    return HEADER_MEMBER;
}
