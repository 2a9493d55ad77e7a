#include "archive_headers/header_walk.h"
#include "platform/base/little_endian.h"

namespace {

// A member header of the ARC family, little-endian:
//
//   0  1  marker 1A
//   1  1  method (0 marks the end of the archive: 1A 00)
//   2 13  name, NUL-terminated
//  15  4  packed size
//  19  2  DOS date         21  2  DOS time       23  2  CRC-16
//  25  4  original size
//  29     packed data
constexpr uint32_t PAK_HEADER_SIZE = 29;
constexpr uint32_t PAK_END_SIZE = 2;
constexpr uint32_t PAK_METHOD = 1;
constexpr uint32_t PAK_NAME = 2;
constexpr uint32_t PAK_NAME_FIELD_END = 15;
constexpr uint32_t PAK_PACKED_SIZE = 15;
constexpr uint32_t PAK_DATE = 19;
constexpr uint32_t PAK_TIME = 21;
constexpr uint32_t PAK_NORMAL_SIZE = 25;
constexpr uint8_t PAK_MARKER = 0x1A;
// The ARC family's methods by number; PAK added 10 and 11.
constexpr const char* METHOD_NAMES[] = {nullptr,    "stored",   "stored",   "packed",
                                        "squeezed", "crunched", "crunched", "crunched",
                                        "crunched", "squashed", "crushed",  "distill"};
constexpr uint32_t METHOD_NAME_COUNT = sizeof METHOD_NAMES / sizeof METHOD_NAMES[0];

} // namespace

HeaderOutcome read_pak_header(HeaderWalk& walk, ArchiveMember& member) {
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position, PAK_HEADER_SIZE, done)) {
        return HeaderOutcome::FAILED;
    }
    const uint8_t* header = walk.header.data();
    if (done == 0 && !walk.first) {
        return HeaderOutcome::LIST_END; // the end marker is missing: the list ends with the file
    }
    walk.first = false;
    if (done == 0 || header[0] != PAK_MARKER) {
        return fail_header(walk, ArchiveError::NOT_PAK);
    }
    if (done < PAK_END_SIZE || header[PAK_METHOD] == 0) {
        return HeaderOutcome::LIST_END;
    }
    // A header cut short by the end of the file ends the list.
    if (done < PAK_HEADER_SIZE) {
        return HeaderOutcome::LIST_END;
    }
    member.name = header_text(walk, PAK_NAME, PAK_NAME_FIELD_END);
    uint32_t packed = load_32(header + PAK_PACKED_SIZE);
    member.packed_size = static_cast<int32_t>(packed);
    member.date = load_16(header + PAK_DATE);
    member.time = load_16(header + PAK_TIME);
    set_member_method(member, header[PAK_METHOD], METHOD_NAMES, METHOD_NAME_COUNT);
    member.normal_size = static_cast<int32_t>(load_32(header + PAK_NORMAL_SIZE));
    walk.position += PAK_HEADER_SIZE + int64_t{packed};
    return HeaderOutcome::MEMBER;
}
