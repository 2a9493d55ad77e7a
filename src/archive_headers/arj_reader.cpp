#include "archive_headers/header_walk.h"
#include "platform/base/little_endian.h"

namespace {

// Every ARJ header, the main archive header first, then one per file, little-endian:
//
//   0  2  header id 60 EA
//   2  2  basic header size (0 marks the end of the archive)
//   4  1  size of the fixed part, counted from here; the name follows it
//   5  1  archiver version   6  1  minimum version   7  1  host OS
//   8  1  flags              9  1  method           10  1  file type   11  1  reserved
//  12  4  DOS time stamp (time word, then date word)
//  16  4  packed size       20  4  original size    24  4  CRC-32
//  28  2  filespec position  30  2  access mode  32  2  host data
//  34     more fixed fields: the extended file position of a member continued from the
//         previous volume, the access and creation stamps of newer archivers
//   4 + fixed size: name NUL, comment NUL
//   4 + basic size: 4 header CRC-32, 2 extended header size (0), packed data
constexpr uint32_t ARJ_START_SIZE = 4;
constexpr uint32_t ARJ_BASIC_SIZE = 2;
constexpr uint32_t ARJ_FIXED_SIZE = 4;
constexpr uint32_t ARJ_HOST_OS = 7;
constexpr uint32_t ARJ_FLAGS = 8;
constexpr uint32_t ARJ_METHOD = 9;
constexpr uint32_t ARJ_TIME_STAMP = 12;
constexpr uint32_t ARJ_DATE = 14;
constexpr uint32_t ARJ_PACKED_SIZE = 16;
constexpr uint32_t ARJ_NORMAL_SIZE = 20;
constexpr uint16_t ARJ_HEADER_ID = 0xEA60;
// The fields up to the host data are always there.
constexpr uint32_t ARJ_FIXED_MINIMUM = 30;
// ARJ itself never writes a larger basic header.
constexpr uint32_t ARJ_BASIC_LIMIT = 2600;
// Identifier, size word, header CRC and extended header size around the basic header.
constexpr uint32_t ARJ_HEADER_FRAME = 10;
// Archivers on these systems store the time stamp in seconds since 1970.
constexpr uint8_t ARJ_HOST_UNIX = 2;
constexpr uint8_t ARJ_HOST_NEXT = 8;
// Flags of a file header: garbled with a password, going on in the next volume, begun in
// the previous one.
constexpr uint8_t ARJ_FLAG_GARBLED = 0x01;
constexpr uint8_t ARJ_FLAG_VOLUME = 0x04;
constexpr uint8_t ARJ_FLAG_EXTENDED_FILE = 0x08;
// Method 0 stores; 1 packs best and 4 fastest, as "arj l" numbers them.
constexpr const char* METHOD_NAMES[] = {"stored", "arj1", "arj2", "arj3", "arj4"};
constexpr uint32_t METHOD_NAME_COUNT = sizeof METHOD_NAMES / sizeof METHOD_NAMES[0];

uint16_t member_date(const uint8_t* header) {
    uint8_t host = header[ARJ_HOST_OS];
    if (host == ARJ_HOST_UNIX || host == ARJ_HOST_NEXT) {
        return dos_date_of_unix_time(load_32(header + ARJ_TIME_STAMP));
    }
    return load_16(header + ARJ_DATE);
}

uint16_t member_time(const uint8_t* header) {
    uint8_t host = header[ARJ_HOST_OS];
    if (host == ARJ_HOST_UNIX || host == ARJ_HOST_NEXT) {
        return dos_time_of_unix_time(load_32(header + ARJ_TIME_STAMP));
    }
    return load_16(header + ARJ_TIME_STAMP);
}

} // namespace

HeaderOutcome read_arj_header(HeaderWalk& walk, ArchiveMember& member) {
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position, ARJ_START_SIZE, done)) {
        return HeaderOutcome::FAILED;
    }
    const uint8_t* header = walk.header.data();
    if (done < ARJ_START_SIZE || load_16(header) != ARJ_HEADER_ID) {
        return fail_header(walk, ArchiveError::NOT_ARJ);
    }
    uint32_t basic_size = load_16(header + ARJ_BASIC_SIZE);
    if (walk.first) {
        // The main header describes the archive, not a member.
        walk.first = false;
        walk.position += basic_size + ARJ_HEADER_FRAME;
        return HeaderOutcome::SKIPPED;
    }
    if (basic_size == 0) {
        return HeaderOutcome::LIST_END;
    }
    if (basic_size > ARJ_BASIC_LIMIT) {
        return fail_header(walk, ArchiveError::NOT_ARJ);
    }
    uint32_t header_size = ARJ_START_SIZE + basic_size;
    if (!read_header_bytes(walk, walk.position, header_size, done)) {
        return HeaderOutcome::FAILED;
    }
    uint32_t fixed_size = header[ARJ_FIXED_SIZE];
    uint32_t name_at = ARJ_START_SIZE + fixed_size;
    if (done < header_size || fixed_size < ARJ_FIXED_MINIMUM || name_at >= header_size) {
        return fail_header(walk, ArchiveError::NOT_ARJ);
    }
    member.date = member_date(header);
    member.time = member_time(header);
    set_member_method(member, header[ARJ_METHOD], METHOD_NAMES, METHOD_NAME_COUNT);
    uint8_t flags = header[ARJ_FLAGS];
    member.encrypted = (flags & ARJ_FLAG_GARBLED) != 0;
    member.continues = (flags & ARJ_FLAG_VOLUME) != 0;
    member.continued = (flags & ARJ_FLAG_EXTENDED_FILE) != 0;
    uint32_t packed = load_32(header + ARJ_PACKED_SIZE);
    member.packed_size = static_cast<int32_t>(packed);
    member.normal_size = static_cast<int32_t>(load_32(header + ARJ_NORMAL_SIZE));
    member.name = header_text(walk, name_at, header_size);
    walk.position += basic_size + ARJ_HEADER_FRAME + int64_t{packed};
    return HeaderOutcome::MEMBER;
}
