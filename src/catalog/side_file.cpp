#include "catalog/side_file.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_set>
#include <utility>

namespace {

// A record of an entry: its deleted word, which piece it is (0 for the head) and of how many.
constexpr int SIDE_DELETED = 0;
constexpr int SIDE_PIECE = 2;
constexpr int SIDE_PIECES = 4;
// The head goes on with the entry's kind, disk, record, key and payload length.
constexpr int SIDE_KIND = 6;
constexpr int SIDE_DISK_ID = 7;
constexpr int SIDE_RECORD = 12;
constexpr int SIDE_KEY = 16;
constexpr int SIDE_LENGTH = 24;
constexpr int SIDE_HEAD_PAYLOAD = 28;
// A later piece carries payload from here.
constexpr int SIDE_PIECE_PAYLOAD = 6;
constexpr uint32_t HEAD_ROOM = SIDE_RECORD_SIZE - SIDE_HEAD_PAYLOAD;
constexpr uint32_t PIECE_ROOM = SIDE_RECORD_SIZE - SIDE_PIECE_PAYLOAD;
constexpr uint32_t PIECES_MOST = 1 + (SIDE_PAYLOAD_MOST - HEAD_ROOM + PIECE_ROOM - 1) / PIECE_ROOM;
// The kind of the mark that Optimize and Sort leave before they renumber the file records.
constexpr uint8_t RENUMBERING_MARK = 0;

void store_64(uint8_t* p, uint64_t value) {
    store_32(p, static_cast<uint32_t>(value));
    store_32(p + 4, static_cast<uint32_t>(value >> 32));
}

uint64_t load_64(const uint8_t* p) {
    return load_32(p) | (uint64_t{load_32(p + 4)} << 32);
}

bool side_file_exists(SideFile file) {
    return host_path_kind(side_file_path(file).c_str()) != HostPathKind::NONE;
}

// The file's whole records, read under the caller's lock; none when there is no file.
std::vector<uint8_t> read_side_records(SideFile file) {
    std::vector<uint8_t> bytes;
    if (!side_file_exists(file)) {
        return bytes;
    }
    RecordFile records;
    record_file_open(records, side_file_path(file).c_str(), OPEN_READ, SIDE_RECORD_SIZE);
    bytes.reserve(size_t{record_file_count(records)} * SIDE_RECORD_SIZE);
    const uint8_t* first = nullptr;
    while (uint32_t count = record_file_next_block(records, first)) {
        bytes.insert(bytes.end(), first, first + size_t{count} * SIDE_RECORD_SIZE);
    }
    record_file_close(records);
    return bytes;
}

bool same_disk(std::string_view entry_id, const uint8_t raw[FILE_RECORD_SIZE]) {
    std::string_view id = record_text(raw + FILE_DISK_ID, DISK_ID_SIZE);
    return id.size() == entry_id.size() &&
           std::equal(id.begin(), id.end(), entry_id.begin(),
                      [](char a, char b) { return upper_ascii(a) == b; });
}

bool belongs_to(const SideEntryView& entry, const uint8_t raw[FILE_RECORD_SIZE]) {
    return !file_record_deleted(raw) && entry.key == file_record_key(raw) &&
           same_disk(entry.disk_id, raw);
}

// A file record's disk and key in one number, for the look-up of entries by key.
uint64_t disk_and_key(std::string_view disk_id, uint64_t key) {
    return XXH3_64bits_withSeed(disk_id.data(), disk_id.size(), key);
}

} // namespace

uint64_t file_record_key(const uint8_t raw[FILE_RECORD_SIZE]) {
    uint8_t key[DIR_PATH_SIZE + FILE_NAME_SIZE + 6] = {};
    std::string_view dir = record_text(raw + FILE_DIR_PATH, DIR_PATH_SIZE);
    std::string_view name = record_text(raw + FILE_NAME, FILE_NAME_SIZE);
    std::memcpy(key, dir.data(), dir.size());
    std::memcpy(key + DIR_PATH_SIZE, name.data(), name.size());
    std::memcpy(key + DIR_PATH_SIZE + FILE_NAME_SIZE, raw + FILE_SIZE, 6); // size and date
    return XXH3_64bits(key, sizeof key);
}

SideEntry file_record_entry(uint8_t kind, uint32_t number, const uint8_t raw[FILE_RECORD_SIZE],
                            std::string payload) {
    SideEntry entry;
    entry.kind = kind;
    entry.disk_id = to_upper_ascii(std::string(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE)));
    entry.record = number;
    entry.key = file_record_key(raw);
    entry.payload = std::move(payload);
    return entry;
}

void encode_side_entry(const SideEntry& entry, std::vector<uint8_t>& out) {
    size_t length = std::min<size_t>(entry.payload.size(), SIDE_PAYLOAD_MOST);
    uint32_t pieces =
        1 + (length > HEAD_ROOM
                 ? static_cast<uint32_t>((length - HEAD_ROOM + PIECE_ROOM - 1) / PIECE_ROOM)
                 : 0);
    size_t at = out.size();
    out.resize(at + size_t{pieces} * SIDE_RECORD_SIZE, 0);
    uint8_t* head = out.data() + at;
    store_16(head + SIDE_PIECES, static_cast<uint16_t>(pieces));
    head[SIDE_KIND] = entry.kind;
    std::copy_n(entry.disk_id.data(), std::min<size_t>(entry.disk_id.size(), DISK_ID_SIZE - 1),
                head + SIDE_DISK_ID);
    store_32(head + SIDE_RECORD, entry.record);
    store_64(head + SIDE_KEY, entry.key);
    store_32(head + SIDE_LENGTH, static_cast<uint32_t>(length));
    const char* payload = entry.payload.data();
    size_t first = std::min<size_t>(length, HEAD_ROOM);
    std::copy_n(payload, first, head + SIDE_HEAD_PAYLOAD);
    size_t done = first;
    for (uint32_t piece = 1; piece < pieces; ++piece) {
        uint8_t* record = head + size_t{piece} * SIDE_RECORD_SIZE;
        store_16(record + SIDE_PIECE, static_cast<uint16_t>(piece));
        store_16(record + SIDE_PIECES, static_cast<uint16_t>(pieces));
        size_t part = std::min<size_t>(length - done, PIECE_ROOM);
        std::copy_n(payload + done, part, record + SIDE_PIECE_PAYLOAD);
        done += part;
    }
}

size_t decode_side_entries(const uint8_t* bytes, size_t length, std::string& joined,
                           const SideEntryTaker& take) {
    auto records = static_cast<uint32_t>(length / SIDE_RECORD_SIZE);
    size_t taken = 0;
    uint32_t at = 0;
    while (at < records) {
        const uint8_t* head = bytes + size_t{at} * SIDE_RECORD_SIZE;
        uint32_t pieces = load_16(head + SIDE_PIECES);
        uint32_t payload_length = load_32(head + SIDE_LENGTH);
        bool head_fits =
            load_16(head + SIDE_PIECE) == 0 && pieces >= 1 && pieces <= PIECES_MOST &&
            payload_length <= HEAD_ROOM + uint64_t{pieces - 1} * PIECE_ROOM &&
            payload_length + PIECE_ROOM > HEAD_ROOM + uint64_t{pieces - 1} * PIECE_ROOM;
        if (!head_fits) {
            ++at; // a piece whose head is gone, or no record of this layout
            continue;
        }
        // Every piece in its place, or the entry is broken off: the next head starts anew.
        bool in_use = load_16(head + SIDE_DELETED) == 0;
        uint32_t piece = 1;
        for (; piece < pieces && at + piece < records; ++piece) {
            const uint8_t* record = head + size_t{piece} * SIDE_RECORD_SIZE;
            if (load_16(record + SIDE_PIECE) != piece || load_16(record + SIDE_PIECES) != pieces) {
                break;
            }
            in_use = in_use && load_16(record + SIDE_DELETED) == 0;
        }
        if (piece < pieces) {
            at += piece;
            continue;
        }
        if (in_use) {
            SideEntryView view;
            view.kind = head[SIDE_KIND];
            view.disk_id = record_text(head + SIDE_DISK_ID, DISK_ID_SIZE);
            view.record = load_32(head + SIDE_RECORD);
            view.key = load_64(head + SIDE_KEY);
            const auto* text = reinterpret_cast<const char*>(head + SIDE_HEAD_PAYLOAD);
            if (pieces == 1) {
                view.payload = std::string_view(text, payload_length);
            } else {
                joined.assign(text, HEAD_ROOM);
                for (uint32_t p = 1; p < pieces; ++p) {
                    const auto* part = reinterpret_cast<const char*>(
                        head + size_t{p} * SIDE_RECORD_SIZE + SIDE_PIECE_PAYLOAD);
                    joined.append(part,
                                  std::min<size_t>(PIECE_ROOM, payload_length - joined.size()));
                }
                view.payload = joined;
            }
            take(view, at, pieces);
            ++taken;
        }
        at += pieces;
    }
    return taken;
}

std::string side_file_path(SideFile file) {
    return data_paths.program_dir + file.name;
}

void append_side_entries(SideFile file, const std::vector<SideEntry>& entries) {
    if (entries.empty()) {
        return;
    }
    std::vector<uint8_t> bytes;
    for (const SideEntry& entry : entries) {
        encode_side_entry(entry, bytes);
    }
    std::string path = side_file_path(file);
    if (!side_file_exists(file)) {
        DosFile made;
        dos_file_create(made, path.c_str(), ATTR_ARCHIVE);
        dos_file_close(made);
    }
    RecordFile records;
    record_file_open(records, path.c_str(), OPEN_READ_WRITE, SIDE_RECORD_SIZE);
    record_file_seek_record(records, record_file_count(records));
    for (size_t at = 0; at < bytes.size(); at += SIDE_RECORD_SIZE) {
        record_file_write(records, bytes.data() + at);
    }
    record_file_close(records);
}

namespace {

// Rewrites in place the records of every entry in use that `change` changes (it returns false
// to leave an entry as it is), each record whole.
void change_side_entries(
    SideFile file,
    const std::function<bool(const SideEntryView&, uint8_t* head, uint32_t records)>& change) {
    CatalogueChangeLock changing;
    std::vector<uint8_t> bytes = read_side_records(file);
    std::vector<std::pair<uint32_t, uint32_t>> changed; // head record, records
    std::string joined;
    decode_side_entries(
        bytes.data(), bytes.size(), joined,
        [&](const SideEntryView& entry, uint32_t head, uint32_t records) {
            // The view points into `bytes`: decide before changing them.
            if (change(entry, bytes.data() + size_t{head} * SIDE_RECORD_SIZE, records)) {
                changed.emplace_back(head, records);
            }
        });
    if (changed.empty()) {
        return;
    }
    RecordFile records;
    record_file_open(records, side_file_path(file).c_str(), OPEN_READ_WRITE, SIDE_RECORD_SIZE);
    for (auto [head, count] : changed) {
        record_file_seek_record(records, head);
        for (uint32_t piece = 0; piece < count; ++piece) {
            record_file_write(records, bytes.data() + size_t{head + piece} * SIDE_RECORD_SIZE);
        }
    }
    record_file_close(records);
}

} // namespace

void forget_side_entries(SideFile file, const std::function<bool(const SideEntryView&)>& drop) {
    change_side_entries(file, [&](const SideEntryView& entry, uint8_t* head, uint32_t records) {
        if (!drop(entry)) {
            return false;
        }
        for (uint32_t piece = 0; piece < records; ++piece) {
            store_16(head + size_t{piece} * SIDE_RECORD_SIZE + SIDE_DELETED, RECORD_DELETED);
        }
        return true;
    });
}

void retag_side_entries(SideFile file, const std::function<bool(const SideEntryView&)>& which,
                        uint8_t kind) {
    change_side_entries(file, [&](const SideEntryView& entry, uint8_t* head, uint32_t) {
        if (entry.kind == kind || !which(entry)) {
            return false;
        }
        head[SIDE_KIND] = kind;
        return true;
    });
}

void forget_disk_side_entries(SideFile file, const char* disk_id) {
    std::string id = to_upper_ascii(std::string(disk_id));
    forget_side_entries(file, [&](const SideEntryView& entry) { return entry.disk_id == id; });
}

void mark_side_file_renumbering(SideFile file) {
    if (side_file_exists(file)) {
        SideEntry mark;
        mark.kind = RENUMBERING_MARK;
        append_side_entries(file, {mark});
    }
}

namespace {

// The new file whole in the work file the caller made, then in the side file's place.
void replace_through(const SideWorkFiles& work, const std::string& path,
                     const std::vector<uint8_t>& bytes) {
    std::string work_path = work.create();
    try {
        DosFile file;
        dos_file_open(file, work_path.c_str(), OPEN_READ_WRITE);
        dos_file_write(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
        report_if_failed(dos_commit(file.handle), work_path, DiskAction::WRITE);
        dos_file_close(file);
        report_if_failed(dos_replace(work_path.c_str(), path.c_str()), path, DiskAction::REPLACE);
    } catch (...) {
        dos_delete(work_path.c_str());
        work.gone(work_path);
        throw;
    }
    work.gone(work_path);
}

} // namespace

size_t rewrite_side_file(SideFile file, const SideWorkFiles* work) {
    CatalogueChangeLock changing;
    if (!side_file_exists(file)) {
        return 0;
    }
    std::vector<uint8_t> bytes = read_side_records(file);
    // The file records in use by number, and by disk and key for entries whose number went.
    std::vector<uint64_t> key_of; // 0 for a record not in use
    std::vector<std::string> disk_of;
    std::unordered_map<uint64_t, uint32_t> number_of;
    {
        RecordFile files;
        record_file_open(files, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
        key_of.reserve(record_file_count(files));
        while (const uint8_t* raw = record_file_next(files)) {
            auto number = static_cast<uint32_t>(key_of.size());
            if (file_record_deleted(raw)) {
                key_of.push_back(0);
                disk_of.emplace_back();
                continue;
            }
            uint64_t key = file_record_key(raw);
            std::string id =
                to_upper_ascii(std::string(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE)));
            key_of.push_back(key);
            number_of.emplace(disk_and_key(id, key), number);
            disk_of.push_back(std::move(id));
        }
        record_file_close(files);
    }
    std::map<std::pair<std::string, uint8_t>, SideEntry> disk_own; // the last of each
    std::vector<std::pair<uint32_t, SideEntry>> kept;              // by their record
    size_t entries = 0;
    std::string joined;
    decode_side_entries(bytes.data(), bytes.size(), joined,
                        [&](const SideEntryView& entry, uint32_t, uint32_t) {
                            ++entries;
                            if (entry.kind == RENUMBERING_MARK) {
                                return;
                            }
                            SideEntry whole{entry.kind, std::string(entry.disk_id), entry.record,
                                            entry.key, std::string(entry.payload)};
                            if (entry.record == NO_RECORD) {
                                disk_own[{whole.disk_id, whole.kind}] = std::move(whole);
                                return;
                            }
                            uint32_t number = entry.record;
                            bool in_place = number < key_of.size() && key_of[number] == entry.key &&
                                            disk_of[number] == entry.disk_id;
                            if (!in_place) {
                                auto found = number_of.find(disk_and_key(entry.disk_id, entry.key));
                                if (found == number_of.end()) {
                                    return;
                                }
                                number = found->second;
                            }
                            whole.record = number;
                            kept.emplace_back(number, std::move(whole));
                        });
    // The last entry of each record wins, as it does for the readers; the order is theirs.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> rewritten;
    size_t written = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i + 1 < kept.size() && kept[i + 1].first == kept[i].first &&
            kept[i + 1].second.kind == kept[i].second.kind) {
            continue;
        }
        encode_side_entry(kept[i].second, rewritten);
        ++written;
    }
    std::unordered_set<std::string> registered;
    {
        RecordFile disks;
        record_file_open(disks, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
        while (const uint8_t* raw = record_file_next(disks)) {
            if (!disk_record_deleted(raw)) {
                registered.insert(
                    to_upper_ascii(std::string(record_text(raw + DISK_ID, DISK_ID_SIZE))));
            }
        }
        record_file_close(disks);
    }
    for (const auto& [which, entry] : disk_own) {
        if (registered.count(which.first) != 0) {
            encode_side_entry(entry, rewritten);
            ++written;
        }
    }
    if (rewritten == bytes) {
        return 0;
    }
    if (work) {
        replace_through(*work, side_file_path(file), rewritten);
    } else {
        dos_file_replace_whole(side_file_path(file).c_str(), rewritten.data(),
                               static_cast<uint32_t>(rewritten.size()));
    }
    return entries - written;
}

void cut_stray_side_tail(SideFile file) {
    if (side_file_exists(file)) {
        record_file_cut_stray_tail(side_file_path(file).c_str(), SIDE_RECORD_SIZE);
    }
}

SideIndex load_side_index(SideFile file, uint8_t kind) {
    SideIndex index;
    index.bytes = read_side_records(file);
    std::string joined;
    decode_side_entries(index.bytes.data(), index.bytes.size(), joined,
                        [&](const SideEntryView& entry, uint32_t, uint32_t) {
                            if (entry.kind == RENUMBERING_MARK) {
                                index.renumbering = true;
                                return;
                            }
                            SideEntryView kept = entry;
                            if (entry.payload.data() == joined.data()) {
                                kept.payload = index.joined.emplace_back(joined);
                            }
                            index.entries.push_back(kept);
                        });
    for (uint32_t i = 0; i < index.entries.size(); ++i) {
        const SideEntryView& entry = index.entries[i];
        if (entry.kind != kind || entry.record == NO_RECORD) {
            continue;
        }
        if (index.renumbering) {
            index.by_key.emplace(disk_and_key(entry.disk_id, entry.key), i);
            continue;
        }
        if (entry.record >= index.by_record.size()) {
            index.by_record.resize(size_t{entry.record} + 1, 0);
        }
        index.by_record[entry.record] = i + 1;
    }
    return index;
}

const SideEntryView* side_entry_of(const SideIndex& index, uint32_t number,
                                   const uint8_t raw[FILE_RECORD_SIZE]) {
    if (index.renumbering) {
        std::string id = to_upper_ascii(std::string(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE)));
        const SideEntryView* found = nullptr;
        uint32_t found_at = 0;
        auto [first, last] = index.by_key.equal_range(disk_and_key(id, file_record_key(raw)));
        for (auto at = first; at != last; ++at) {
            const SideEntryView& entry = index.entries[at->second];
            if (!belongs_to(entry, raw)) {
                continue;
            }
            // The last one of this number, else the last one of all.
            bool better =
                !found || (entry.record == number && found->record != number) ||
                ((entry.record == number) == (found->record == number) && at->second > found_at);
            if (better) {
                found = &entry;
                found_at = at->second;
            }
        }
        return found;
    }
    if (number >= index.by_record.size() || index.by_record[number] == 0) {
        return nullptr;
    }
    const SideEntryView& entry = index.entries[index.by_record[number] - 1];
    return belongs_to(entry, raw) ? &entry : nullptr;
}
