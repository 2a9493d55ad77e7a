#include "catalog/member_duplicates.h"

#include "catalog/archive_index.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>
#include <tuple>

namespace {

// A bit for each key's low bits passes over most files and members without a search.
constexpr uint64_t KEY_FILTER_MASK = (uint64_t{1} << 24) - 1;

std::string duplicate_key(std::string_view name, uint32_t size, uint16_t date) {
    std::string key(name);
    key.push_back('\0');
    key.append(std::to_string(size)).push_back('\0');
    key.append(std::to_string(date));
    return key;
}

// Equal for equal names, sizes and dates; the bits beyond `mask` dropped.
uint64_t short_key(std::string_view name, uint32_t size, uint16_t date, uint64_t mask) {
    std::array<uint8_t, FILE_NAME_SIZE + 4 + 2> bytes{};
    name = name.substr(0, FILE_NAME_SIZE - 1);
    std::memcpy(bytes.data(), name.data(), name.size());
    store_32(bytes.data() + name.size() + 1, size);
    store_16(bytes.data() + name.size() + 5, date);
    return XXH3_64bits(bytes.data(), name.size() + 7) & mask;
}

uint64_t file_key(const uint8_t* raw, uint64_t mask) {
    return short_key(record_text(raw + FILE_NAME, FILE_NAME_SIZE), file_record_size(raw),
                     file_record_date(raw), mask);
}

// Sorted keys, each once, with a filter of their low bits in front of the search.
struct KeySet {
    std::vector<uint64_t> keys;
    std::vector<bool> maybe;
    void seal() {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        keys.shrink_to_fit();
        maybe.assign(KEY_FILTER_MASK + 1, false);
        for (uint64_t key : keys) {
            maybe[key & KEY_FILTER_MASK] = true;
        }
    }
    bool contains(uint64_t key) const {
        return maybe[key & KEY_FILTER_MASK] && std::binary_search(keys.begin(), keys.end(), key);
    }
};

// Every file record in use of QM_FILES.DAT with its number, to `take`.
template <typename Take>
void for_each_file_in_use(Take take) {
    RecordFile files;
    record_file_open(files, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    uint32_t number = 0;
    for (const uint8_t* raw = nullptr; (raw = record_file_next(files)) != nullptr; ++number) {
        if (!file_record_deleted(raw)) {
            take(number, raw);
        }
    }
    record_file_close(files);
}

bool by_place(const MemberDuplicate& a, const MemberDuplicate& b) {
    return std::tie(a.disk_id, a.archive_path, a.name) <
           std::tie(b.disk_id, b.archive_path, b.name);
}

} // namespace

std::vector<MemberDuplicateGroup> find_member_duplicates(int key_bits) {
    SideIndex index = load_members_index();
    if (side_index_empty(index)) {
        return {};
    }
    uint64_t mask = key_bits >= MEMBER_KEY_BITS ? UINT64_MAX : (uint64_t{1} << key_bits) - 1;
    KeySet file_keys;
    for_each_file_in_use(
        [&](uint32_t, const uint8_t* raw) { file_keys.keys.push_back(file_key(raw, mask)); });
    file_keys.seal();

    // The members a file may stand for, in full by their exact key.
    std::map<std::string, MemberDuplicateGroup> groups;
    KeySet member_keys;
    ArchiveContents contents;
    for_each_file_in_use([&](uint32_t number, const uint8_t* archive) {
        if (!indexed_contents_of(index, number, archive, contents)) {
            return;
        }
        std::string disk =
            to_upper_ascii(std::string(record_text(archive + FILE_DISK_ID, DISK_ID_SIZE)));
        std::string path = archive_path_of(archive);
        for (const IndexedMember& member : contents.members) {
            std::string name = to_upper_ascii(member_short_name(member.path));
            uint64_t key = short_key(name, member.normal_size, member.date, mask);
            if (file_keys.contains(key)) {
                member_keys.keys.push_back(key);
                groups[duplicate_key(name, member.normal_size, member.date)].members.push_back(
                    {disk, path, name, member.normal_size, member.date});
            }
        }
    });
    index = SideIndex{};
    file_keys = KeySet{};
    if (groups.empty()) {
        return {};
    }
    member_keys.seal();
    for_each_file_in_use([&](uint32_t, const uint8_t* raw) {
        if (!member_keys.contains(file_key(raw, mask))) {
            return;
        }
        std::string_view name = record_text(raw + FILE_NAME, FILE_NAME_SIZE);
        auto found = groups.find(duplicate_key(name, file_record_size(raw), file_record_date(raw)));
        if (found != groups.end()) {
            found->second.files.push_back(
                {to_upper_ascii(std::string(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE))),
                 std::string(record_text(raw + FILE_DIR_PATH, DIR_PATH_SIZE)), std::string(name),
                 file_record_size(raw), file_record_date(raw)});
        }
    });
    std::vector<MemberDuplicateGroup> kept;
    for (auto& entry : groups) {
        MemberDuplicateGroup& group = entry.second;
        bool apart = std::any_of(group.files.begin(), group.files.end(), [&](const auto& file) {
            return std::any_of(group.members.begin(), group.members.end(),
                               [&](const auto& member) { return member.disk_id != file.disk_id; });
        });
        if (apart) {
            std::sort(group.files.begin(), group.files.end(), by_place);
            std::sort(group.members.begin(), group.members.end(), by_place);
            kept.push_back(std::move(group));
        }
    }
    return kept;
}
