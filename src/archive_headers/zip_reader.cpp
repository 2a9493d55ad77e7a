#include "archive_headers/header_walk.h"
#include "platform/base/little_endian.h"

#include <algorithm>
#include <array>
#include <vector>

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
constexpr uint32_t ZIP_METHOD = 8;
constexpr uint32_t ZIP_TIME = 10;
constexpr uint32_t ZIP_DATE = 12;
constexpr uint32_t ZIP_PACKED_SIZE = 18;
constexpr uint32_t ZIP_NORMAL_SIZE = 22;
constexpr uint32_t ZIP_NAME_LENGTH = 26;
constexpr uint32_t ZIP_EXTRA_LENGTH = 28;
constexpr uint32_t ZIP_LOCAL_SIGNATURE = 0x04034B50;
constexpr uint32_t ZIP_CENTRAL_SIGNATURE = 0x02014B50;
// Longer names are taken for a damaged header.
constexpr uint32_t ZIP_NAME_LIMIT = 200;
constexpr uint32_t ZIP_FLAGS = 6;
// The sizes follow the data in a descriptor (streaming zippers, encryption by zip -P): the
// local header holds none, so the next header cannot be found from it.
constexpr uint16_t ZIP_FLAG_DESCRIPTOR = 0x0008;

// Central directory header:
//
//   0  4  signature 50 4B 01 02   8  2  flags    10  2  method
//  12  2  DOS time               14  2  DOS date
//  20  4  packed size            24  4  unpacked size
//  28  2  name length            30  2  extra-field length   32  2  comment length
//  42  4  position of the local header
//  46     name, extra field, comment
constexpr uint32_t CENTRAL_HEADER_SIZE = 46;
constexpr uint32_t CENTRAL_METHOD = 10;
constexpr uint32_t CENTRAL_TIME = 12;
constexpr uint32_t CENTRAL_DATE = 14;
constexpr uint32_t CENTRAL_PACKED_SIZE = 20;
constexpr uint32_t CENTRAL_NORMAL_SIZE = 24;
constexpr uint32_t CENTRAL_NAME_LENGTH = 28;
constexpr uint32_t CENTRAL_EXTRA_LENGTH = 30;
constexpr uint32_t CENTRAL_COMMENT_LENGTH = 32;
constexpr uint32_t CENTRAL_LOCAL_POSITION = 42;
constexpr uint32_t CENTRAL_FLAGS = 8;
// An encrypted member's data starts with a 12-byte encryption header, which is not counted
// in its packed size (as unzip lists it).
constexpr uint16_t ZIP_FLAG_ENCRYPTED = 0x0001;
constexpr uint32_t ENCRYPTION_HEADER_SIZE = 12;
// Records that may follow the last central header: the end of the central directory,
// the ZIP64 end record and the directory's signature.
constexpr uint32_t END_SIGNATURE = 0x06054B50;
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064B50;
constexpr uint32_t DIRECTORY_SIGNATURE_SIGNATURE = 0x05054B50;

// End of central directory record: 22 bytes and a comment of up to 65535 bytes, last in
// the file; the central directory's position is at offset 16.
constexpr uint32_t END_RECORD_SIZE = 22;
constexpr uint32_t END_COMMENT_MAX = 0xFFFF;
constexpr uint32_t END_DIRECTORY_POSITION = 16;
constexpr uint32_t END_COMMENT_LENGTH = 20;
// The number of the volume that holds the end record: 0 but in a split archive's last part.
constexpr uint32_t END_VOLUME_NUMBER = 4;

// The methods by their numbers in the header, as PKWARE's note names them.
constexpr const char* METHOD_NAMES[] = {"stored",   "shrunk",   "reduced1", "reduced2", "reduced3",
                                        "reduced4", "imploded", nullptr,    "deflated", "deflat64",
                                        nullptr,    nullptr,    "bzip2",    nullptr,    "lzma"};
constexpr uint32_t METHOD_NAME_COUNT = sizeof METHOD_NAMES / sizeof METHOD_NAMES[0];

// The fields that the local and the central header both hold, from their offsets there.
void take_method_and_time(ArchiveMember& member, const uint8_t* header, uint32_t flags_at,
                          uint32_t method_at, uint32_t time_at) {
    set_member_method(member, load_16(header + method_at), METHOD_NAMES, METHOD_NAME_COUNT);
    member.time = load_16(header + time_at);
    member.encrypted = (load_16(header + flags_at) & ZIP_FLAG_ENCRYPTED) != 0;
}

// The name that follows a header of `header_size` bytes at the running position. It
// replaces the fixed part in the buffer: every field is taken already.
HeaderOutcome read_member_name(HeaderWalk& walk, uint32_t header_size, uint32_t name_length,
                               ArchiveMember& member) {
    if (name_length > ZIP_NAME_LIMIT) {
        return fail_header(walk, ArchiveError::NOT_ZIP);
    }
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position + header_size, name_length, done)) {
        return HeaderOutcome::FAILED;
    }
    if (done < name_length) {
        return fail_header(walk, ArchiveError::NOT_ZIP);
    }
    member.name = std::string_view(reinterpret_cast<const char*>(walk.header.data()), done);
    return HeaderOutcome::MEMBER;
}

// The end of central directory record into `record`; false when the file has none.
bool read_end_record(ArchiveInput& input, std::array<uint8_t, END_RECORD_SIZE>& record) {
    int64_t length = 0;
    if (archive_length(input, length) != ArchiveError::OK || length < END_RECORD_SIZE) {
        return false;
    }
    int64_t tail_start = std::max<int64_t>(0, length - END_RECORD_SIZE - END_COMMENT_MAX);
    std::vector<uint8_t> tail(static_cast<size_t>(length - tail_start));
    uint32_t done = 0;
    if (archive_read_at(input, tail_start, tail.data(), static_cast<uint32_t>(tail.size()), done) !=
            ArchiveError::OK ||
        done != tail.size()) {
        return false;
    }
    // The last record whose comment reaches exactly to the end of the file.
    for (size_t at = tail.size() - END_RECORD_SIZE + 1; at-- > 0;) {
        const uint8_t* found = tail.data() + at;
        if (load_32(found) == END_SIGNATURE &&
            at + END_RECORD_SIZE + load_16(found + END_COMMENT_LENGTH) == tail.size()) {
            std::copy_n(found, END_RECORD_SIZE, record.begin());
            return true;
        }
    }
    return false;
}

// The position of the central directory, from the end record; -1 when there is none.
int64_t central_directory_position(HeaderWalk& walk) {
    std::array<uint8_t, END_RECORD_SIZE> record{};
    if (!read_end_record(walk.input, record)) {
        return -1;
    }
    return load_32(record.data() + END_DIRECTORY_POSITION);
}

HeaderOutcome read_central_header(HeaderWalk& walk, ArchiveMember& member) {
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position, CENTRAL_HEADER_SIZE, done)) {
        return HeaderOutcome::FAILED;
    }
    const uint8_t* header = walk.header.data();
    uint32_t signature = done >= sizeof(uint32_t) ? load_32(header) : 0;
    if (signature == END_SIGNATURE || signature == ZIP64_END_SIGNATURE ||
        signature == DIRECTORY_SIGNATURE_SIGNATURE) {
        return HeaderOutcome::LIST_END;
    }
    if (done < CENTRAL_HEADER_SIZE || signature != ZIP_CENTRAL_SIGNATURE) {
        return fail_header(walk, ArchiveError::NOT_ZIP);
    }
    member.date = load_16(header + CENTRAL_DATE);
    take_method_and_time(member, header, CENTRAL_FLAGS, CENTRAL_METHOD, CENTRAL_TIME);
    uint32_t packed = load_32(header + CENTRAL_PACKED_SIZE);
    if ((load_16(header + CENTRAL_FLAGS) & ZIP_FLAG_ENCRYPTED) != 0 &&
        packed >= ENCRYPTION_HEADER_SIZE) {
        packed -= ENCRYPTION_HEADER_SIZE;
    }
    member.packed_size = static_cast<int32_t>(packed);
    member.normal_size = static_cast<int32_t>(load_32(header + CENTRAL_NORMAL_SIZE));
    uint32_t name_length = load_16(header + CENTRAL_NAME_LENGTH);
    uint32_t rest =
        load_16(header + CENTRAL_EXTRA_LENGTH) + load_16(header + CENTRAL_COMMENT_LENGTH);
    int64_t local_position = load_32(header + CENTRAL_LOCAL_POSITION);
    HeaderOutcome named = read_member_name(walk, CENTRAL_HEADER_SIZE, name_length, member);
    if (named != HeaderOutcome::MEMBER) {
        return named;
    }
    walk.position += CENTRAL_HEADER_SIZE + name_length + rest;
    // The members before that header were listed from their local headers already.
    return local_position < walk.zip_central_from ? HeaderOutcome::SKIPPED : HeaderOutcome::MEMBER;
}

} // namespace

HeaderOutcome read_zip_header(HeaderWalk& walk, ArchiveMember& member) {
    if (walk.zip_central_from >= 0) {
        return read_central_header(walk, member);
    }
    uint32_t done = 0;
    if (!read_header_bytes(walk, walk.position, ZIP_HEADER_SIZE, done)) {
        return HeaderOutcome::FAILED;
    }
    // A file that ends before a whole header (no central directory) is damaged.
    if (done < ZIP_HEADER_SIZE) {
        return fail_header(walk, ArchiveError::NOT_ZIP);
    }
    const uint8_t* header = walk.header.data();
    uint32_t signature = load_32(header);
    if (signature == ZIP_CENTRAL_SIGNATURE) {
        return HeaderOutcome::LIST_END;
    }
    if (signature != ZIP_LOCAL_SIGNATURE) {
        return fail_header(walk, ArchiveError::NOT_ZIP);
    }
    if ((load_16(header + ZIP_FLAGS) & ZIP_FLAG_DESCRIPTOR) != 0) {
        int64_t directory = central_directory_position(walk);
        if (directory < 0) {
            return fail_header(walk, ArchiveError::NOT_ZIP);
        }
        walk.zip_central_from = walk.position;
        walk.position = directory;
        return HeaderOutcome::SKIPPED;
    }
    member.date = load_16(header + ZIP_DATE);
    take_method_and_time(member, header, ZIP_FLAGS, ZIP_METHOD, ZIP_TIME);
    uint32_t packed = load_32(header + ZIP_PACKED_SIZE);
    member.packed_size = static_cast<int32_t>(packed);
    member.normal_size = static_cast<int32_t>(load_32(header + ZIP_NORMAL_SIZE));
    uint32_t name_length = load_16(header + ZIP_NAME_LENGTH);
    uint32_t extra_length = load_16(header + ZIP_EXTRA_LENGTH);
    HeaderOutcome named = read_member_name(walk, ZIP_HEADER_SIZE, name_length, member);
    if (named != HeaderOutcome::MEMBER) {
        return named;
    }
    walk.position += ZIP_HEADER_SIZE + name_length + extra_length + int64_t{packed};
    return HeaderOutcome::MEMBER;
}

bool zip_ends_a_split_archive(const char* path) {
    ArchiveInput input;
    std::array<uint8_t, END_RECORD_SIZE> record{};
    return archive_open(input, path) == ArchiveError::OK && read_end_record(input, record) &&
           load_16(record.data() + END_VOLUME_NUMBER) != 0;
}
