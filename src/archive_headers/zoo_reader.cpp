#include "archive_headers/header_walk.h"
#include "platform/base/little_endian.h"

namespace {

// The archive header at the start of the file, little-endian:
//
//   0 20  text, "ZOO 2.10 Archive." and ^Z
//  20  4  tag DC A7 C4 FD
//  24  4  position of the first directory entry
//  28  4  the same, negated (a check)
//
// A directory entry (type 2):
//
//   0  4  tag DC A7 C4 FD     4  1  entry type (2)    5  1  method
//   6  4  position of the next entry (0 in the closing dummy entry)
//  10  4  position of the data
//  14  2  DOS date          16  2  DOS time          18  2  CRC-16
//  20  4  original size     24  4  packed size
//  28  1  major version     29  1  minor version     30  1  deleted flag
//  31  1  structure         32  4  comment position  36  2  comment size
//  38 13  name, NUL-terminated
//  51  2  variable part length, 53 1 time zone, 54 2 entry CRC-16
constexpr uint32_t ZOO_ARCHIVE_HEADER_SIZE = 30;
constexpr uint32_t ZOO_ARCHIVE_TAG = 20;
constexpr uint32_t ZOO_FIRST_ENTRY = 24;
constexpr uint32_t ZOO_ENTRY_SIZE = 55;
constexpr uint32_t ZOO_ENTRY_TYPE = 4;
constexpr uint32_t ZOO_NEXT_ENTRY = 6;
constexpr uint32_t ZOO_METHOD = 5;
constexpr uint32_t ZOO_DATE = 14;
constexpr uint32_t ZOO_TIME = 16;
constexpr uint32_t ZOO_NORMAL_SIZE = 20;
constexpr uint32_t ZOO_PACKED_SIZE = 24;
constexpr uint32_t ZOO_NAME = 38;
constexpr uint32_t ZOO_NAME_FIELD_END = 51;
constexpr uint32_t ZOO_TAG = 0xFDC4A7DC;
constexpr uint8_t ZOO_DIRECTORY_TYPE = 2;
constexpr const char* METHOD_NAMES[] = {"stored", "lzw", "lh5"};
constexpr uint32_t METHOD_NAME_COUNT = sizeof METHOD_NAMES / sizeof METHOD_NAMES[0];

} // namespace

HeaderOutcome read_zoo_header(HeaderWalk& walk, ArchiveMember& member) {
    uint32_t done = 0;
    const uint8_t* header = walk.header.data();
    if (walk.first) {
        if (!read_header_bytes(walk, 0, ZOO_ARCHIVE_HEADER_SIZE, done)) {
            return HeaderOutcome::FAILED;
        }
        if (done < ZOO_FIRST_ENTRY + 4 || load_32(header + ZOO_ARCHIVE_TAG) != ZOO_TAG) {
            return fail_header(walk, ArchiveError::NOT_ZOO);
        }
        walk.first = false;
        walk.position = load_32(header + ZOO_FIRST_ENTRY);
        return HeaderOutcome::SKIPPED;
    }
    if (!read_header_bytes(walk, walk.position, ZOO_ENTRY_SIZE, done)) {
        return HeaderOutcome::FAILED;
    }
    // An entry cut short by the end of the file ends the list.
    if (done < ZOO_ENTRY_SIZE) {
        return HeaderOutcome::LIST_END;
    }
    if (load_32(header) != ZOO_TAG || header[ZOO_ENTRY_TYPE] != ZOO_DIRECTORY_TYPE) {
        return fail_header(walk, ArchiveError::NOT_ZOO);
    }
    uint32_t next = load_32(header + ZOO_NEXT_ENTRY);
    if (next == 0) {
        return HeaderOutcome::LIST_END;
    }
    member.date = load_16(header + ZOO_DATE);
    member.time = load_16(header + ZOO_TIME);
    set_member_method(member, header[ZOO_METHOD], METHOD_NAMES, METHOD_NAME_COUNT);
    member.normal_size = static_cast<int32_t>(load_32(header + ZOO_NORMAL_SIZE));
    member.packed_size = static_cast<int32_t>(load_32(header + ZOO_PACKED_SIZE));
    member.name = header_text(walk, ZOO_NAME, ZOO_NAME_FIELD_END);
    walk.position = next;
    return HeaderOutcome::MEMBER;
}
