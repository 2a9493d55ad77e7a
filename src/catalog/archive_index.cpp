#include "catalog/archive_index.h"

#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/side_file_upkeep.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The payload, little-endian: a layout byte, the note, the member count in 16 bits, then each
// member: 4 original size, 4 packed size, 2 DOS date, 2 DOS time, 1 method length, the
// method, 2 path length, the path.
constexpr uint8_t CONTENTS_LAYOUT = 1;
constexpr size_t CONTENTS_HEAD = 4;
constexpr size_t MEMBER_FIXED = 13;
constexpr size_t PATH_LENGTH_SIZE = 2;
constexpr size_t MEMBER_COUNT_MOST = 0xFFFF;

void put_16(std::string& out, uint16_t value) {
    uint8_t bytes[2];
    store_16(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void put_32(std::string& out, uint32_t value) {
    uint8_t bytes[4];
    store_32(bytes, value);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Reads the payload front to back; every read past its end fails the whole decoding.
struct PayloadReader {
    std::string_view rest;
    bool take(size_t count, std::string_view& out) {
        if (rest.size() < count) {
            return false;
        }
        out = rest.substr(0, count);
        rest.remove_prefix(count);
        return true;
    }
    const uint8_t* bytes(std::string_view text) const {
        return reinterpret_cast<const uint8_t*>(text.data());
    }
};

constexpr size_t BASE_LIMIT = 8;
constexpr size_t EXTENSION_LIMIT = 3;

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

std::string_view last_path_component(std::string_view name) {
    // One pass to the NUL or the end, noting where the last two parts began.
    size_t part = 0;
    size_t part_before = 0;
    size_t length = 0;
    for (; length < name.size() && name[length] != '\0'; ++length) {
        if (is_separator(name[length])) {
            part_before = part;
            part = length + 1;
        }
    }
    if (length > 0 && part == length) { // a trailing separator: the part before it
        return name.substr(part_before, length - 1 - part_before);
    }
    return name.substr(part, length - part);
}

namespace {

// The parts of a member's 8+3 name where they lie in its path.
struct ShortNameParts {
    std::string_view base;
    std::string_view extension;
    bool dotted = false;
};

ShortNameParts short_name_parts(std::string_view path) {
    std::string_view name = last_path_component(path);
    size_t dot = name.find('.');
    ShortNameParts parts;
    parts.base = name.substr(0, dot).substr(0, BASE_LIMIT);
    if (dot != std::string_view::npos) {
        parts.dotted = true;
        parts.extension = name.substr(dot + 1, EXTENSION_LIMIT);
    }
    return parts;
}

} // namespace

std::string member_short_name(std::string_view path) {
    ShortNameParts parts = short_name_parts(path);
    std::string short_name(parts.base);
    if (parts.dotted) {
        short_name += '.';
        short_name += parts.extension;
    }
    return short_name;
}

std::string encode_archive_contents(const ArchiveContents& contents) {
    std::string out;
    out.push_back(static_cast<char>(CONTENTS_LAYOUT));
    out.push_back(static_cast<char>(contents.note));
    size_t count = std::min(contents.members.size(), MEMBER_COUNT_MOST);
    put_16(out, static_cast<uint16_t>(count));
    for (size_t i = 0; i < count; ++i) {
        const IndexedMember& member = contents.members[i];
        put_32(out, member.normal_size);
        put_32(out, member.packed_size);
        put_16(out, member.date);
        put_16(out, member.time);
        std::string_view method = std::string_view(member.method).substr(0, MEMBER_METHOD_MOST);
        out.push_back(static_cast<char>(method.size()));
        out.append(method);
        std::string_view path = std::string_view(member.path).substr(0, MEMBER_PATH_MOST);
        put_16(out, static_cast<uint16_t>(path.size()));
        out.append(path);
    }
    return out;
}

IndexedMemberView member_view(const IndexedMember& member) {
    return {member.path,   member.normal_size, member.packed_size,
            member.method, member.date,        member.time};
}

namespace {

// Reads a payload front to back, each member to `take`; false at the first thing that is
// not as it should be, the members before it handed on already.
template <typename Take>
bool read_contents(std::string_view payload, ArchiveNote& note, Take&& take) {
    PayloadReader reader{payload};
    std::string_view head;
    if (!reader.take(CONTENTS_HEAD, head) || static_cast<uint8_t>(head[0]) != CONTENTS_LAYOUT ||
        static_cast<uint8_t>(head[1]) >= static_cast<uint8_t>(ArchiveNote::COUNT)) {
        return false;
    }
    note = static_cast<ArchiveNote>(head[1]);
    uint16_t count = load_16(reader.bytes(head) + 2);
    // Every member takes its fixed bytes at least: a count beyond them is damage, found
    // before any room is made for it.
    if (reader.rest.size() < size_t{count} * (MEMBER_FIXED + PATH_LENGTH_SIZE)) {
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        std::string_view fixed;
        std::string_view path_length;
        IndexedMemberView member;
        if (!reader.take(MEMBER_FIXED, fixed)) {
            return false;
        }
        const uint8_t* at = reader.bytes(fixed);
        member.normal_size = load_32(at);
        member.packed_size = load_32(at + 4);
        member.date = load_16(at + 8);
        member.time = load_16(at + 10);
        size_t method_length = at[12];
        if (method_length > MEMBER_METHOD_MOST || !reader.take(method_length, member.method) ||
            !reader.take(PATH_LENGTH_SIZE, path_length)) {
            return false;
        }
        size_t length = load_16(reader.bytes(path_length));
        if (length > MEMBER_PATH_MOST || !reader.take(length, member.path)) {
            return false;
        }
        take(member, count);
    }
    return reader.rest.empty();
}

} // namespace

bool walk_archive_contents(std::string_view payload, ArchiveNote& note,
                           const MemberViewTaker& take) {
    return read_contents(payload, note,
                         [&](const IndexedMemberView& member, uint16_t) { take(member); });
}

bool decode_archive_contents(std::string_view payload, ArchiveContents& contents) {
    contents = ArchiveContents{};
    return read_contents(payload, contents.note,
                         [&](const IndexedMemberView& member, uint16_t count) {
                             if (contents.members.empty()) {
                                 contents.members.reserve(count);
                             }
                             contents.members.push_back(
                                 {std::string(member.path), member.normal_size, member.packed_size,
                                  std::string(member.method), member.date, member.time});
                         });
}

SideEntry archive_side_entry(uint32_t number, const uint8_t raw[FILE_RECORD_SIZE],
                             const ArchiveContents& contents) {
    return file_record_entry(ARCHIVE_ENTRY_KIND, number, raw, encode_archive_contents(contents));
}

void store_archive_index(const char* disk_id, const std::vector<SideEntry>& archives) {
    std::vector<SideEntry> entries = archives;
    SideEntry built;
    built.kind = INDEX_BUILT_KIND;
    built.disk_id = to_upper_ascii(std::string(disk_id));
    entries.push_back(std::move(built));
    append_side_entries(MEMBERS_SIDE_FILE, entries);
}

void copy_archive_index(const char* old_id, const char* new_id,
                        const std::vector<std::pair<uint32_t, uint32_t>>& numbers) {
    copy_side_entries(MEMBERS_SIDE_FILE, new_id, numbers);
    if (disk_has_archive_index(old_id)) {
        store_archive_index(new_id, {});
    }
}

bool disk_has_archive_index(const char* disk_id) {
    return disk_has_side_entries(MEMBERS_SIDE_FILE, disk_id);
}

SideIndex load_members_index() {
    return load_side_index(MEMBERS_SIDE_FILE, ARCHIVE_ENTRY_KIND);
}

bool indexed_contents_of(const SideIndex& members, uint32_t number,
                         const uint8_t raw[FILE_RECORD_SIZE], ArchiveContents& contents) {
    std::string joined;
    std::optional<SideEntryView> entry = side_entry_of(members, number, raw, joined);
    return entry && decode_archive_contents(entry->payload, contents);
}

void for_each_indexed_archive(const std::function<bool(const uint8_t* raw)>& wanted,
                              const IndexedArchiveTaker& take) {
    SideIndex index = load_members_index();
    if (side_index_empty(index)) {
        return;
    }
    RecordFile files;
    record_file_open(files, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    ArchiveContents contents;
    uint32_t number = 0;
    for (const uint8_t* raw = nullptr; (raw = record_file_next(files)) != nullptr; ++number) {
        if (file_record_deleted(raw) || !wanted(raw)) {
            continue;
        }
        if (indexed_contents_of(index, number, raw, contents)) {
            take(raw, contents);
        }
    }
    record_file_close(files);
}

void member_name_field(std::string_view path, uint8_t name[FILE_NAME_SIZE]) {
    // Made where it goes: this runs for every member of a search.
    static_assert(BASE_LIMIT + 1 + EXTENSION_LIMIT < FILE_NAME_SIZE);
    ShortNameParts parts = short_name_parts(path);
    std::memset(name, 0, FILE_NAME_SIZE);
    auto put = [&name](std::string_view text) {
        name = std::transform(text.begin(), text.end(), name,
                              [](char c) { return static_cast<uint8_t>(upper_ascii(c)); });
    };
    put(parts.base);
    if (parts.dotted) {
        put(".");
        put(parts.extension);
    }
}

void member_file_record(const uint8_t archive[FILE_RECORD_SIZE], const IndexedMemberView& member,
                        uint8_t out[FILE_RECORD_SIZE]) {
    std::memcpy(out, archive, FILE_RECORD_SIZE);
    member_name_field(member.path, out + FILE_NAME);
    store_32(out + FILE_SIZE, member.normal_size);
    store_16(out + FILE_DATE, member.date);
    std::memset(out + FILE_COMMENT, 0, FILE_COMMENT_SIZE);
}

std::string archive_path_of(const uint8_t archive[FILE_RECORD_SIZE]) {
    std::string path(record_text(archive + FILE_DIR_PATH, DIR_PATH_SIZE));
    path += record_text(archive + FILE_NAME, FILE_NAME_SIZE);
    return path;
}
