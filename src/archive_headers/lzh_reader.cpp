#include "archive_headers/header_walk.h"
#include "platform/base/little_endian.h"

#include <algorithm>
#include <cstring>
#include <string>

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
constexpr uint32_t LZH_TIME = 15;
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

constexpr uint8_t LZH_EXTENDED_FOLDER = 0x02;
// The folder's parts are parted by this byte.
constexpr char LZH_FOLDER_SEPARATOR = '\xFF';
constexpr uint32_t LZH_NAME_MOST = 255;

// The folder an extended header of `head` bytes (its type, then the start of its data) names,
// parts parted by "/" and closed by one; nothing for a header of another type.
void take_folder(const uint8_t* head, uint32_t length, std::string& folder) {
    if (length == 0 || head[0] != LZH_EXTENDED_FOLDER) {
        return;
    }
    folder.assign(reinterpret_cast<const char*>(head) + 1, length - 1);
    std::replace(folder.begin(), folder.end(), LZH_FOLDER_SEPARATOR, '/');
    if (!folder.empty() && folder.back() != '/') {
        folder.push_back('/');
    }
}

// Adds up the extended headers that follow a level-1 header at `position`, whose first
// size is `next`, and takes the member's folder from them; a damaged chain is counted up to
// where it stops making sense. False when a read failed (walk.error says why).
bool count_extended_headers(HeaderWalk& walk, int64_t position, uint32_t next, uint32_t packed,
                            uint32_t& total, std::string& folder) {
    total = 0;
    for (int count = 0; count < LZH_EXTENDED_LIMIT && next >= LZH_EXTENDED_MINIMUM; ++count) {
        if (next > packed - total) {
            break; // it would reach past the member's data
        }
        uint32_t done = 0;
        uint32_t head = std::min(next - LZH_SIZE_FRAME, LZH_NAME_MOST + 1);
        if (!read_header_bytes(walk, position, head, done)) {
            return false;
        }
        take_folder(walk.header.data(), done, folder);
        total += next;
        position += next;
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

// The later levels, little-endian; level 3 counts in 4-byte words where level 2 has 2:
//
//   0  2  level 2: the whole header's size, extended headers included; level 3: 4
//   2  5  method             7  4  packed size (the data alone)
//  11  4  original size     15  4  modification time, seconds since 1970 (UTC)
//  19  1  reserved          20  1  header level
//  21  2  CRC-16            23  1  OS id
//  24  2  level 2: the first extended header's size (0: none)
//  24  4  level 3: the whole header's size    28  4  the first extended header's size
//  then the extended headers, each: 1 type, data, the next one's size (2 or 4 bytes); the
//  type 01h holds the file name (its folder is in another type)
constexpr uint32_t LZH_TIME_STAMP = 15;
constexpr uint8_t LZH_LEVEL_WHOLE_SIZE = 2;
constexpr uint8_t LZH_LEVEL_WORD_SIZE = 3;
constexpr uint32_t LZH2_FIXED_SIZE = 26;
constexpr uint32_t LZH2_FIRST_EXTENDED = 24;
constexpr uint32_t LZH3_FIXED_SIZE = 32;
constexpr uint32_t LZH3_WORD = 4;
constexpr uint32_t LZH3_HEADER_SIZE = 24;
constexpr uint32_t LZH3_FIRST_EXTENDED = 28;
constexpr uint8_t LZH_EXTENDED_FILE_NAME = 0x01;

// "-lh5-" as "lh5": the letters between the dashes.
void take_method(ArchiveMember& member, const uint8_t* header) {
    constexpr uint32_t METHOD_LETTERS = 3;
    std::memcpy(member.method, header + LZH_METHOD + 1, METHOD_LETTERS);
    member.method[METHOD_LETTERS] = 0;
}

bool is_later_level(const uint8_t* header, uint32_t done) {
    return done > LZH_LEVEL && std::memcmp(header + LZH_METHOD, "-lh", 3) == 0 &&
           (header[LZH_LEVEL] == LZH_LEVEL_WHOLE_SIZE || header[LZH_LEVEL] == LZH_LEVEL_WORD_SIZE);
}

uint32_t load_size(const uint8_t* at, uint32_t width) {
    return width == LZH3_WORD ? load_32(at) : load_16(at);
}

// The name from the extended headers of a level 2 or 3 header lying at walk.position with
// `header_size` bytes in all, its folder before it; the chain stops where it would leave the
// header. False when a read failed (walk.error says why).
bool name_from_extended_headers(HeaderWalk& walk, uint32_t fixed, uint32_t header_size,
                                uint32_t width, uint32_t next, std::string& name) {
    std::string folder;
    uint32_t at = fixed;
    for (int count = 0; count < LZH_EXTENDED_LIMIT && next >= 1 + width; ++count) {
        if (next > header_size - at) {
            break;
        }
        uint32_t done = 0;
        int64_t start = walk.position + at;
        // The type and the start of the data; the next size lies at the header's end.
        uint32_t head = std::min(next - width, LZH_NAME_MOST + 1);
        if (!read_header_bytes(walk, start, head, done)) {
            return false;
        }
        if (done < head) {
            break;
        }
        if (walk.header[0] == LZH_EXTENDED_FILE_NAME) {
            name.assign(reinterpret_cast<const char*>(walk.header.data()) + 1, head - 1);
        }
        take_folder(walk.header.data(), head, folder);
        if (!read_header_bytes(walk, start + next - width, width, done)) {
            return false;
        }
        if (done < width) {
            break;
        }
        at += next;
        next = load_size(walk.header.data(), width);
    }
    // A folder alone names no member: the row stays as blank as the name.
    if (!name.empty()) {
        name.insert(0, folder);
    }
    return true;
}

HeaderOutcome read_later_level_header(HeaderWalk& walk, ArchiveMember& member, uint32_t done) {
    const uint8_t* header = walk.header.data();
    bool words = header[LZH_LEVEL] == LZH_LEVEL_WORD_SIZE;
    uint32_t fixed = words ? LZH3_FIXED_SIZE : LZH2_FIXED_SIZE;
    uint32_t width = words ? LZH3_WORD : 2;
    uint32_t header_size = words ? load_32(header + LZH3_HEADER_SIZE) : load_16(header);
    bool whole = done >= fixed && header_size >= fixed && (!words || load_16(header) == LZH3_WORD);
    if (!whole) {
        return walk.first ? fail_header(walk, ArchiveError::NOT_LZH) : HeaderOutcome::LIST_END;
    }
    walk.first = false;
    uint32_t packed = load_32(header + LZH_PACKED_SIZE);
    member.packed_size = static_cast<int32_t>(packed);
    member.normal_size = static_cast<int32_t>(load_32(header + LZH_NORMAL_SIZE));
    member.date = dos_date_of_unix_time(load_32(header + LZH_TIME_STAMP));
    member.time = dos_time_of_unix_time(load_32(header + LZH_TIME_STAMP));
    take_method(member, header);
    uint32_t next = load_size(header + (words ? LZH3_FIRST_EXTENDED : LZH2_FIRST_EXTENDED), width);
    std::string name;
    if (!name_from_extended_headers(walk, fixed, header_size, width, next, name)) {
        return HeaderOutcome::FAILED;
    }
    walk.position += int64_t{header_size} + int64_t{packed};
    std::memcpy(walk.header.data(), name.data(), name.size());
    member.name = std::string_view(reinterpret_cast<const char*>(walk.header.data()), name.size());
    return HeaderOutcome::MEMBER;
}

} // namespace

HeaderOutcome read_lzh_header(HeaderWalk& walk, ArchiveMember& member) {
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position, LZH_LARGEST_HEADER, done)) {
        return HeaderOutcome::FAILED;
    }
    const uint8_t* header = walk.header.data();
    if (is_later_level(header, done)) {
        return read_later_level_header(walk, member, done);
    }
    uint32_t header_size = header[0] + LZH_SIZE_FRAME;
    bool extended = header[LZH_LEVEL] == LZH_LEVEL_EXTENDED;
    uint32_t tail = extended ? LZH_EXTENDED_TAIL : LZH_PLAIN_TAIL;
    // After the first member, anything but a whole header is the end of the file.
    bool whole =
        done >= LZH_FIXED_SIZE && done >= header_size && header_size >= LZH_FIXED_SIZE + tail &&
        std::memcmp(header + LZH_METHOD, "-lh", 3) == 0 && header[LZH_LEVEL] <= LZH_LEVEL_EXTENDED;
    if (!whole) {
        return walk.first ? fail_header(walk, ArchiveError::NOT_LZH) : HeaderOutcome::LIST_END;
    }
    walk.first = false;
    uint32_t packed = load_32(header + LZH_PACKED_SIZE);
    member.normal_size = static_cast<int32_t>(load_32(header + LZH_NORMAL_SIZE));
    member.date = load_16(header + LZH_DATE);
    member.time = load_16(header + LZH_TIME);
    take_method(member, header);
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
    std::string folder;
    if (extended &&
        !count_extended_headers(walk, data_at, next_size, packed, extended_bytes, folder)) {
        return HeaderOutcome::FAILED;
    }
    uint32_t name_length_kept = name_end - LZH_NAME;
    std::memcpy(walk.header.data(), folder.data(), folder.size());
    std::memcpy(walk.header.data() + folder.size(), name, name_length_kept);
    member.name = std::string_view(reinterpret_cast<const char*>(walk.header.data()),
                                   folder.size() + name_length_kept);
    member.packed_size = static_cast<int32_t>(packed - extended_bytes);
    return HeaderOutcome::MEMBER;
}
