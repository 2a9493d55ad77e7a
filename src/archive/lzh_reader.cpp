#include "archive/header_walk.h"
#include "platform/base/little_endian.h"

#include <cstring>

namespace {

// An LHarc / LHA member header of level 0 or 1, little-endian:
//
//   0  1  header size, counted from offset 2
//   1  1  header checksum
//   2  5  method, "-lh5-" and the like
//   7  4  packed size (level 1: the extended headers after this header included)
//  11  4  original size
//  15  2  DOS time        17  2  DOS date
//  19  1  attribute       20  1  header level
//  21  1  name length     22  n  name
//  22+n   2 CRC-16; level 1 then 1 OS id and, as the header's last two bytes, the size of
//         the first extended header (0: none)
//  2 + header size: level 1 extended headers, each ending with the next one's size; data
//
// A file ends with one zero byte where the next header would start.
constexpr uint32_t LZH_FIXED_SIZE = 22;
constexpr uint32_t LZH_SIZE_FRAME = 2;
constexpr uint32_t LZH_METHOD = 2;
constexpr uint32_t LZH_PACKED_SIZE = 7;
constexpr uint32_t LZH_NORMAL_SIZE = 11;
constexpr uint32_t LZH_DATE = 17;
constexpr uint32_t LZH_LEVEL = 20;
constexpr uint32_t LZH_NAME_LENGTH = 21;
constexpr uint32_t LZH_NAME = 22;
constexpr uint32_t LZH_LARGEST_HEADER = 255 + LZH_SIZE_FRAME;
constexpr uint8_t LZH_LEVEL_EXTENDED = 1;
// The fields after the name: CRC-16; level 1 adds the OS id and the next-size word.
constexpr uint32_t LZH_PLAIN_TAIL = 2;
constexpr uint32_t LZH_EXTENDED_TAIL = 5;
// Type byte and next-size word: the smallest extended header.
constexpr uint32_t LZH_EXTENDED_MINIMUM = 3;
// Real archives carry a handful; the bound keeps a damaged chain from costing long.
constexpr int LZH_EXTENDED_LIMIT = 64;

// Adds up the extended headers that follow a level-1 header at `position`, whose first
// size is `next`; a damaged chain is counted up to where it stops making sense. False when
// a read failed (walk.error says why).
bool count_extended_headers(HeaderWalk& walk, int64_t position, uint32_t next, uint32_t packed,
                            uint32_t& total) {
    total = 0;
    for (int count = 0; count < LZH_EXTENDED_LIMIT && next >= LZH_EXTENDED_MINIMUM; ++count) {
        if (next > packed - total) {
            break; // it would reach past the member's data
        }
        total += next;
        position += next;
        uint32_t done = 0;
        if (!read_header_bytes(walk, position - LZH_SIZE_FRAME, LZH_SIZE_FRAME, done)) {
            return false;
        }
        if (done < LZH_SIZE_FRAME) {
            break; // cut short by the end of the file
        }
        next = load_16(walk.header.data());
    }
    return true;
}

} // namespace

HeaderOutcome read_lzh_header(HeaderWalk& walk, ArchiveMember& member) {
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position, LZH_LARGEST_HEADER, done)) {
        return HEADER_FAILED;
    }
    const uint8_t* header = walk.header.data();
    uint32_t header_size = header[0] + LZH_SIZE_FRAME;
    bool extended = header[LZH_LEVEL] == LZH_LEVEL_EXTENDED;
    uint32_t tail = extended ? LZH_EXTENDED_TAIL : LZH_PLAIN_TAIL;
    // After the first member, anything but a whole header is the end of the file.
    bool whole =
        done >= LZH_FIXED_SIZE && done >= header_size && header_size >= LZH_FIXED_SIZE + tail &&
        std::memcmp(header + LZH_METHOD, "-lh", 3) == 0 && header[LZH_LEVEL] <= LZH_LEVEL_EXTENDED;
    if (!whole) {
        return walk.first ? fail_header(walk, ARCHIVE_NOT_LZH) : HEADER_LIST_END;
    }
    walk.first = false;
    uint32_t packed = load_32(header + LZH_PACKED_SIZE);
    member.normal_size = static_cast<int32_t>(load_32(header + LZH_NORMAL_SIZE));
    member.date = load_16(header + LZH_DATE);
    uint32_t name_length = header[LZH_NAME_LENGTH];
    // The name may not run into the fields at the header's end.
    uint32_t name_end = LZH_NAME + name_length;
    if (name_end > header_size - tail) {
        name_end = header_size - tail;
    }
    uint32_t next_size = load_16(header + header_size - LZH_SIZE_FRAME);
    int64_t data_at = walk.position + header_size;
    walk.position = data_at + int64_t{packed};
    // The name is kept out of the way of the extended header reads.
    char name[LZH_LARGEST_HEADER];
    std::memcpy(name, header + LZH_NAME, name_end - LZH_NAME);
    uint32_t extended_bytes = 0;
    if (extended && !count_extended_headers(walk, data_at, next_size, packed, extended_bytes)) {
        return HEADER_FAILED;
    }
    std::memcpy(walk.header.data(), name, name_end - LZH_NAME);
    member.name =
        std::string_view(reinterpret_cast<const char*>(walk.header.data()), name_end - LZH_NAME);
    member.packed_size = static_cast<int32_t>(packed - extended_bytes);
    return HEADER_MEMBER;
}
