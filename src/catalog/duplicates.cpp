#include "catalog/duplicates.h"

#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/duplicate_candidates.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace {

constexpr size_t PLACE_FILTER_MASK = (size_t{1} << 24) - 1;

// The closing NUL keeps neighbouring fields apart: name "A1" with size 2 and name "A" with size 12
// give different keys.
void append_field(std::string& key, std::string_view field) {
    key.append(field);
    key.push_back('\0');
}

// Name, size and date: what makes two files the same without their content.
std::string name_key(const CatalogueFile& file) {
    // The leading letter differs from content_key's, so the two sorts of key can share one map
    // without meeting.
    std::string key = "N";
    append_field(key, file.name);
    append_field(key, std::to_string(file.size));
    append_field(key, std::to_string(file.date));
    return key;
}

// The size goes in beside the hash, so files of different length do not match even if their hashes
// do.
std::string content_key(const CatalogueFile& file) {
    std::string key = "C";
    append_field(key, std::to_string(file.hash));
    append_field(key, std::to_string(file.size));
    return key;
}

// What one file counts as when whole disks are compared: by name its place on the disk
// too, by content only what it holds.
std::string disk_member_key(const CatalogueFile& file, DuplicateBy by) {
    if (by == DuplicateBy::CONTENT && file.hashed) {
        return content_key(file);
    }
    std::string key = name_key(file);
    append_field(key, file.dir_path);
    return key;
}

std::string place_key(std::string_view disk_id, std::string_view dir_path, std::string_view name) {
    std::string key(disk_id);
    append_field(key, dir_path);
    append_field(key, name);
    return key;
}

// The record's disk ID in upper case, as it decodes.
std::string disk_id_of(const uint8_t* raw) {
    return to_upper_ascii(std::string(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE)));
}

bool member_order(const CatalogueFile& a, const CatalogueFile& b) {
    return std::tie(a.disk_id, a.dir_path, a.name) < std::tie(b.disk_id, b.dir_path, b.name);
}

// The views point into files, which outlives the set.
size_t disk_count(const std::vector<CatalogueFile>& files) {
    std::set<std::string_view> disks;
    for (const CatalogueFile& file : files) {
        disks.insert(file.disk_id);
    }
    return disks.size();
}

std::vector<DuplicateDiskGroup>
whole_disk_groups(const std::vector<CatalogueFile>& files, DuplicateBy by,
                  const std::unordered_set<std::string>* whole_disks) {
    std::map<std::string, std::vector<std::string>> members_of_disk;
    std::unordered_map<std::string, uint64_t> bytes_of_disk;
    for (const CatalogueFile& file : files) {
        if (whole_disks && !whole_disks->contains(file.disk_id)) {
            continue;
        }
        members_of_disk[file.disk_id].push_back(disk_member_key(file, by));
        bytes_of_disk[file.disk_id] += file.size;
    }
    std::map<std::vector<std::string>, std::vector<std::string>> disks_with_members;
    for (auto& [disk_id, members] : members_of_disk) {
        std::sort(members.begin(), members.end());
        disks_with_members[members].push_back(disk_id);
    }
    std::vector<DuplicateDiskGroup> groups;
    for (const auto& [members, disk_ids] : disks_with_members) {
        if (disk_ids.size() > 1) {
            DuplicateDiskGroup& group = groups.emplace_back();
            group.disk_ids = disk_ids;
            group.files_per_disk = members.size();
            for (const std::string& disk_id : disk_ids) {
                group.bytes_of_disk.push_back(bytes_of_disk[disk_id]);
            }
        }
    }
    std::sort(groups.begin(), groups.end(),
              [](const auto& a, const auto& b) { return a.disk_ids < b.disk_ids; });
    return groups;
}

// True when every member lies on the disks of one whole-disk group.
bool told_by_disk_group(const DuplicateFileGroup& group,
                        const std::unordered_map<std::string, size_t>& group_of_disk) {
    // The group must not be empty; find_duplicates sees to that, as join puts a file into each
    // group it makes.
    auto first = group_of_disk.find(group.files.front().disk_id);
    if (first == group_of_disk.end()) {
        return false;
    }
    // A copy on a disk outside the group is news the disk group does not tell: with A and B alike,
    // a file also on C is still reported.
    return std::all_of(group.files.begin(), group.files.end(), [&](const CatalogueFile& file) {
        auto found = group_of_disk.find(file.disk_id);
        return found != group_of_disk.end() && found->second == first->second;
    });
}

} // namespace

DuplicateReport find_duplicates(const std::vector<CatalogueFile>& files, DuplicateBy by,
                                const std::unordered_set<std::string>* whole_disks) {
    DuplicateReport report;
    report.disks = whole_disk_groups(files, by, whole_disks);

    std::unordered_map<std::string, size_t> group_of_key;
    std::vector<DuplicateFileGroup> groups;
    auto join = [&](const std::string& key, const CatalogueFile& file) {
        auto [at, added] = group_of_key.try_emplace(key, groups.size());
        if (added) {
            groups.emplace_back();
        }
        groups[at->second].files.push_back(file);
    };
    bool by_content = by == DuplicateBy::CONTENT;
    // Every empty file holds the same nothing: by content none is a copy of another.
    auto left_out = [&](const CatalogueFile& file) { return by_content && file.size == 0; };
    // Hashed files first, so that a file without a hash joins the content group of a file
    // with the same name, size and date.
    std::unordered_map<std::string, std::string> content_of_name;
    for (const CatalogueFile& file : files) {
        if (left_out(file)) {
            continue;
        }
        if (by_content && file.hashed) {
            std::string key = content_key(file);
            content_of_name.try_emplace(name_key(file), key);
            join(key, file);
        }
    }
    for (const CatalogueFile& file : files) {
        if (left_out(file) || (by_content && file.hashed)) {
            continue;
        }
        std::string key = name_key(file);
        auto hashed_group = content_of_name.find(key);
        join(hashed_group != content_of_name.end() ? hashed_group->second : key, file);
    }

    std::unordered_map<std::string, size_t> group_of_disk;
    for (size_t i = 0; i < report.disks.size(); ++i) {
        for (const std::string& disk_id : report.disks[i].disk_ids) {
            group_of_disk[disk_id] = i;
        }
    }
    for (DuplicateFileGroup& group : groups) {
        if (disk_count(group.files) < 2) {
            continue;
        }
        std::sort(group.files.begin(), group.files.end(), member_order);
        if (!told_by_disk_group(group, group_of_disk)) {
            report.files.push_back(std::move(group));
        }
    }
    std::sort(report.files.begin(), report.files.end(), [](const auto& a, const auto& b) {
        const CatalogueFile& x = a.files.front();
        const CatalogueFile& y = b.files.front();
        return std::tie(x.name, x.size, x.date, x.disk_id, x.dir_path) <
               std::tie(y.name, y.size, y.date, y.disk_id, y.dir_path);
    });
    return report;
}

std::vector<CatalogueFile> load_catalogue_files(const DuplicateCandidates* only) {
    std::vector<CatalogueFile> files;
    // Where each file lies, for the hash found by it.
    std::unordered_map<std::string, std::vector<size_t>> files_at;
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    FileRecord record{};
    for (uint32_t number = 0; const uint8_t* raw = record_file_next(file); ++number) {
        if (file_record_deleted(raw) ||
            (only && !only->records[number] &&
             (only->whole_disks.empty() || !only->whole_disks.contains(disk_id_of(raw))))) {
            continue;
        }
        decode_file_record(raw, record);
        CatalogueFile& entry = files.emplace_back();
        entry.disk_id = to_upper_ascii(std::string(record.disk_id));
        entry.dir_path = record.dir_path;
        entry.name = record.name;
        entry.size = record.size;
        entry.date = record.date;
        files_at[place_key(entry.disk_id, entry.dir_path, entry.name)].push_back(files.size() - 1);
    }
    record_file_close(file);

    // The last hash of each place counts, used only when it fits the file.
    std::unordered_map<std::string, ContentHash> hash_at;
    RecordFile hashes;
    if (open_content_hashes(hashes)) {
        // Most hashes are of other files: their place is made in one reused string, a bit
        // for each loaded file's place passes over most of them without a look-up, and only
        // a hash of a loaded file is decoded.
        std::vector<bool> maybe_loaded(PLACE_FILTER_MASK + 1);
        for (const auto& [loaded, numbers] : files_at) {
            maybe_loaded[std::hash<std::string>{}(loaded)&PLACE_FILTER_MASK] = true;
        }
        std::string place;
        while (const uint8_t* raw = record_file_next(hashes)) {
            if (load_16(raw + HASH_DELETED) != 0) {
                continue;
            }
            place.clear();
            place.append(record_text(raw + HASH_DISK_ID, DISK_ID_SIZE));
            append_field(place, record_text(raw + HASH_DIR_PATH, DIR_PATH_SIZE));
            append_field(place, record_text(raw + HASH_NAME, FILE_NAME_SIZE));
            if (maybe_loaded[std::hash<std::string>{}(place)&PLACE_FILTER_MASK] &&
                files_at.contains(place)) {
                ContentHash hash;
                decode_hash_record(raw, hash);
                hash_at.insert_or_assign(place, std::move(hash));
            }
        }
        record_file_close(hashes);
    }
    for (const auto& [place, hash] : hash_at) {
        for (size_t at : files_at[place]) {
            CatalogueFile& entry = files[at];
            if (hash.size == entry.size && hash.date == entry.date) {
                entry.hashed = true;
                entry.hash = hash.hash;
            }
        }
    }
    return files;
}

DuplicateReport find_catalogue_duplicates(DuplicateBy by) {
    DuplicateCandidates candidates = find_duplicate_candidates(by);
    std::vector<CatalogueFile> files = load_catalogue_files(&candidates);
    candidates.records = {};
    return find_duplicates(files, by, &candidates.whole_disks);
}
