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
    name = name.substr(0, name.find('\0'));
    if (!name.empty() && is_separator(name.back())) {
        name.remove_suffix(1);
    }
    size_t at = name.size();
    while (at > 0 && !is_separator(name[at - 1])) {
        --at;
    }
    return name.substr(at);
}

std::string member_short_name(std::string_view path) {
    std::string_view name = last_path_component(path);
    size_t dot = name.find('.');
    std::string short_name(name.substr(0, dot).substr(0, BASE_LIMIT));
    if (dot != std::string_view::npos) {
        short_name += '.';
        short_name += name.substr(dot + 1, EXTENSION_LIMIT);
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

bool decode_archive_contents(std::string_view payload, ArchiveContents& contents) {
    contents = ArchiveContents{};
    PayloadReader reader{payload};
    std::string_view head;
    if (!reader.take(CONTENTS_HEAD, head) || static_cast<uint8_t>(head[0]) != CONTENTS_LAYOUT ||
        static_cast<uint8_t>(head[1]) >= static_cast<uint8_t>(ArchiveNote::COUNT)) {
        return false;
    }
    contents.note = static_cast<ArchiveNote>(head[1]);
    uint16_t count = load_16(reader.bytes(head) + 2);
    // Every member takes its fixed bytes at least: a count beyond them is damage, found
    // before any room is made for it.
    if (reader.rest.size() < size_t{count} * (MEMBER_FIXED + PATH_LENGTH_SIZE)) {
        return false;
    }
    contents.members.resize(count);
    for (IndexedMember& member : contents.members) {
        std::string_view fixed;
        std::string_view method;
        std::string_view path_length;
        std::string_view path;
        if (!reader.take(MEMBER_FIXED, fixed)) {
            return false;
        }
        const uint8_t* at = reader.bytes(fixed);
        member.normal_size = load_32(at);
        member.packed_size = load_32(at + 4);
        member.date = load_16(at + 8);
        member.time = load_16(at + 10);
        size_t method_length = at[12];
        if (method_length > MEMBER_METHOD_MOST || !reader.take(method_length, method) ||
            !reader.take(PATH_LENGTH_SIZE, path_length)) {
            return false;
        }
        size_t length = load_16(reader.bytes(path_length));
        if (length > MEMBER_PATH_MOST || !reader.take(length, path)) {
            return false;
        }
        member.method.assign(method);
        member.path.assign(path);
    }
    return reader.rest.empty();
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
    SideIndex index = load_side_index(MEMBERS_SIDE_FILE, ARCHIVE_ENTRY_KIND);
    std::string wanted = to_upper_ascii(std::string(disk_id));
    bool found = false;
    for_each_side_entry(
        index, [&](const SideEntryView& entry) { found = found || entry.disk_id == wanted; });
    return found;
}

SideIndex load_members_index() {
    return load_side_index(MEMBERS_SIDE_FILE, ARCHIVE_ENTRY_KIND);
}

bool indexed_contents_of(const SideIndex& members, uint32_t number,
                         const uint8_t raw[FILE_RECORD_SIZE], ArchiveContents& contents) {
    std::optional<SideEntryView> entry = side_entry_of(members, number, raw);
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

void member_file_record(const uint8_t archive[FILE_RECORD_SIZE], const IndexedMember& member,
                        uint8_t out[FILE_RECORD_SIZE]) {
    std::memcpy(out, archive, FILE_RECORD_SIZE);
    std::string name = to_upper_ascii(member_short_name(member.path));
    std::memset(out + FILE_NAME, 0, FILE_NAME_SIZE);
    std::copy_n(name.begin(), std::min<size_t>(name.size(), FILE_NAME_SIZE - 1), out + FILE_NAME);
    store_32(out + FILE_SIZE, member.normal_size);
    store_16(out + FILE_DATE, member.date);
    std::memset(out + FILE_COMMENT, 0, FILE_COMMENT_SIZE);
}

std::string archive_path_of(const uint8_t archive[FILE_RECORD_SIZE]) {
    std::string path(record_text(archive + FILE_DIR_PATH, DIR_PATH_SIZE));
    path += record_text(archive + FILE_NAME, FILE_NAME_SIZE);
    return path;
}
