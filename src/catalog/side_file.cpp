#include "catalog/side_file.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "catalog/parts.h"
#include "catalog/record_file.h"
#include "platform/base/ascii_text.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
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

// A head record of this layout: a first piece whose count of pieces fits its length.
bool is_head_record(const uint8_t* head) {
    uint32_t pieces = load_16(head + SIDE_PIECES);
    uint32_t payload_length = load_32(head + SIDE_LENGTH);
    return load_16(head + SIDE_PIECE) == 0 && pieces >= 1 && pieces <= PIECES_MOST &&
           payload_length <= HEAD_ROOM + uint64_t{pieces - 1} * PIECE_ROOM &&
           payload_length + PIECE_ROOM > HEAD_ROOM + uint64_t{pieces - 1} * PIECE_ROOM;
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

namespace {

// The payload of the whole entry whose head is `head`: where it lies in one piece, else put
// together from its pieces in `joined`.
std::string_view payload_of(const uint8_t* head, std::string& joined) {
    uint32_t pieces = load_16(head + SIDE_PIECES);
    uint32_t length = load_32(head + SIDE_LENGTH);
    const auto* text = reinterpret_cast<const char*>(head + SIDE_HEAD_PAYLOAD);
    if (pieces == 1) {
        return {text, length};
    }
    joined.assign(text, HEAD_ROOM);
    for (uint32_t p = 1; p < pieces; ++p) {
        const auto* part =
            reinterpret_cast<const char*>(head + size_t{p} * SIDE_RECORD_SIZE + SIDE_PIECE_PAYLOAD);
        joined.append(part, std::min<size_t>(PIECE_ROOM, length - joined.size()));
    }
    return joined;
}

// Hands on every whole entry in use whose head lies among records [from, to) of `records`
// records; its pieces may lie beyond `to`. A piece is never a head, so a walk may start at
// any record and finds the same entries there as a walk from the first record. Without
// `joined` the views show no payload: a walk that does not look at it puts none together.
template <typename Take>
size_t decode_side_range(const uint8_t* bytes, uint32_t records, uint32_t from, uint32_t to,
                         std::string* joined, Take&& take) {
    size_t taken = 0;
    uint32_t at = from;
    while (at < to) {
        const uint8_t* head = bytes + size_t{at} * SIDE_RECORD_SIZE;
        uint32_t pieces = load_16(head + SIDE_PIECES);
        if (!is_head_record(head)) {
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
            if (joined) {
                view.payload = payload_of(head, *joined);
            }
            take(view, at, pieces);
            ++taken;
        }
        at += pieces;
    }
    return taken;
}

} // namespace

size_t decode_side_entries(const uint8_t* bytes, size_t length, std::string& joined,
                           const SideEntryTaker& take) {
    auto records = static_cast<uint32_t>(length / SIDE_RECORD_SIZE);
    return decode_side_range(bytes, records, 0, records, &joined, take);
}

std::string side_file_path(SideFile file) {
    return data_paths.program_dir + file.name;
}

namespace {

// The IDs of the disks with entries in use in a side file, as this program last knew them,
// and the catalogue's change counter when it learnt them.
struct SideDisks {
    std::string path;
    uint64_t change_count = 0;
    std::unordered_set<std::string> disks;
};
// Every side file's, one owner for all. A write of a file takes its disks out first, so that
// one that fails halfway leaves nothing known.
struct SideDisksMemo {
    std::vector<SideDisks> files;
};
SideDisksMemo side_disks_memo;

std::optional<SideDisks> take_side_disks(const std::string& path) {
    auto& files = side_disks_memo.files;
    auto found = std::find_if(files.begin(), files.end(),
                              [&](const SideDisks& known) { return known.path == path; });
    if (found == files.end()) {
        return std::nullopt;
    }
    SideDisks known = std::move(*found);
    files.erase(found);
    return known;
}

// The disks of the whole entries in use among `length` bytes of records, added to `disks`.
void add_disks_of(const uint8_t* bytes, size_t length, std::unordered_set<std::string>& disks) {
    auto records = static_cast<uint32_t>(length / SIDE_RECORD_SIZE);
    decode_side_range(bytes, records, 0, records, nullptr,
                      [&](const SideEntryView& entry, uint32_t, uint32_t) {
                          if (!entry.disk_id.empty()) {
                              disks.emplace(entry.disk_id);
                          }
                      });
}

// The disks of the side file as its `bytes` are now, written by this program inside its
// change hold.
void know_side_disks(const std::string& path, const std::vector<uint8_t>& bytes) {
    take_side_disks(path);
    SideDisks known{path, catalogue_change_count(), {}};
    add_disks_of(bytes.data(), bytes.size(), known.disks);
    side_disks_memo.files.push_back(std::move(known));
}

} // namespace

void append_side_entries(SideFile file, const std::vector<SideEntry>& entries) {
    if (entries.empty()) {
        return;
    }
    std::vector<uint8_t> bytes;
    for (const SideEntry& entry : entries) {
        encode_side_entry(entry, bytes);
    }
    std::string path = side_file_path(file);
    CatalogueChangeLock changing;
    std::optional<SideDisks> known = take_side_disks(path);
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
    if (known) {
        add_disks_of(bytes.data(), bytes.size(), known->disks);
        side_disks_memo.files.push_back(std::move(*known));
    }
}

namespace {

// Rewrites in place the records of every entry in use that `change` changes (it returns false
// to leave an entry as it is), each record whole.
void change_side_entries(
    SideFile file,
    const std::function<bool(const SideEntryView&, uint8_t* head, uint32_t records)>& change) {
    CatalogueChangeLock changing;
    std::string path = side_file_path(file);
    take_side_disks(path);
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
    if (!changed.empty()) {
        RecordFile records;
        record_file_open(records, path.c_str(), OPEN_READ_WRITE, SIDE_RECORD_SIZE);
        for (auto [head, count] : changed) {
            record_file_seek_record(records, head);
            for (uint32_t piece = 0; piece < count; ++piece) {
                record_file_write(records, bytes.data() + size_t{head + piece} * SIDE_RECORD_SIZE);
            }
        }
        record_file_close(records);
    }
    // The whole file was read: its disks are known as they are now at no further cost.
    know_side_disks(path, bytes);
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
    std::string path = side_file_path(file);
    take_side_disks(path);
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
        know_side_disks(path, bytes);
        return 0;
    }
    if (work) {
        replace_through(*work, path, rewritten);
    } else {
        dos_file_replace_whole(path.c_str(), rewritten.data(),
                               static_cast<uint32_t>(rewritten.size()));
    }
    know_side_disks(path, rewritten);
    return entries - written;
}

void cut_stray_side_tail(SideFile file) {
    if (side_file_exists(file)) {
        take_side_disks(side_file_path(file));
        record_file_cut_stray_tail(side_file_path(file).c_str(), SIDE_RECORD_SIZE);
    }
}

bool disk_has_side_entries(SideFile file, const char* disk_id) {
    CatalogueReadLock reading;
    std::string path = side_file_path(file);
    std::optional<SideDisks> known = take_side_disks(path);
    if (!known || !changed_only_here_since(known->change_count)) {
        known = SideDisks{path, catalogue_change_count(), {}};
        constexpr uint8_t ANY_KIND = 0; // only the heads are looked at
        for_each_side_entry(load_side_index(file, ANY_KIND), [&](const SideEntryView& entry) {
            if (!entry.disk_id.empty()) {
                known->disks.emplace(entry.disk_id);
            }
        });
    }
    bool has = known->disks.count(to_upper_ascii(std::string(disk_id))) != 0;
    side_disks_memo.files.push_back(std::move(*known));
    return has;
}

void forget_side_disks() {
    side_disks_memo = SideDisksMemo{};
}

namespace {

// A side file is decoded in parts on several threads when it is large enough to gain by it.
constexpr uint32_t RECORDS_PER_PART_LEAST = 1u << 15;
// So that an entry whose head lies in one part ends in the next at the latest.
static_assert(RECORDS_PER_PART_LEAST >= PIECES_MOST);
constexpr unsigned PARTS_MOST = 8;

// The entries whose heads lie in one part: every head record, and of the entries of `kind`
// that belong to a file record each one's number and head, with the highest number + 1; and
// whether the part holds the mark. Kept apart from the other parts' while they are made, so
// that no two threads write to one cache line.
struct DecodedPart {
    std::vector<uint32_t> heads;
    std::vector<std::pair<uint32_t, uint32_t>> numbered; // file record, head record
    uint32_t numbers = 0;
    bool renumbering = false;
};

DecodedPart decode_part(const uint8_t* bytes, uint32_t records, uint32_t from, uint32_t to,
                        uint8_t kind) {
    DecodedPart part;
    // Room for as many as there may be, so that they are never moved; only what they fill
    // is ever touched.
    part.heads.reserve(to - from);
    part.numbered.reserve(to - from);
    decode_side_range(bytes, records, from, to, nullptr,
                      [&](const SideEntryView& entry, uint32_t head, uint32_t) {
                          if (entry.kind == RENUMBERING_MARK) {
                              part.renumbering = true;
                              return;
                          }
                          if (entry.kind == kind && entry.record != NO_RECORD) {
                              part.numbers = std::max(part.numbers, entry.record + 1);
                              part.numbered.emplace_back(entry.record, head);
                          }
                          part.heads.push_back(head);
                      });
    return part;
}

// The entry whose head is record `head` of a loaded index; a payload of several pieces is
// put together in `joined`.
SideEntryView entry_at(const SideIndex& index, uint32_t head, std::string& joined) {
    const uint8_t* record = index.bytes.get() + size_t{head} * SIDE_RECORD_SIZE;
    SideEntryView view;
    view.kind = record[SIDE_KIND];
    view.disk_id = record_text(record + SIDE_DISK_ID, DISK_ID_SIZE);
    view.record = load_32(record + SIDE_RECORD);
    view.key = load_64(record + SIDE_KEY);
    view.payload = payload_of(record, joined);
    return view;
}

} // namespace

SideIndex load_side_index(SideFile file, uint8_t kind) {
    SideIndex index;
    index.reading = std::make_shared<CatalogueReadLock>();
    if (!side_file_exists(file)) {
        return index;
    }
    MappedRecords mapped = map_record_file(side_file_path(file).c_str(), SIDE_RECORD_SIZE);
    index.bytes = std::move(mapped.bytes);
    index.records = mapped.count;
    uint32_t records = index.records;
    size_t parts = std::clamp<size_t>(
        std::min<size_t>(records / RECORDS_PER_PART_LEAST, std::thread::hardware_concurrency()), 1,
        PARTS_MOST);
    auto first_record = [&](size_t part) {
        return static_cast<uint32_t>(uint64_t{records} * part / parts);
    };
    // Each part is decoded on a thread of its own: its last entry may go on into the next.
    std::vector<DecodedPart> decoded(parts);
    for_each_part(parts, [&](size_t part) {
        decoded[part] = decode_part(index.bytes.get(), records, first_record(part),
                                    first_record(part + 1), kind);
    });
    uint32_t numbers = 0;
    for (DecodedPart& part : decoded) {
        index.renumbering = index.renumbering || part.renumbering;
        numbers = std::max(numbers, part.numbers);
    }
    // Then each part's entries into the index. The last entry of a number counts: the highest
    // head wins.
    if (!index.renumbering) {
        index.by_record.assign(numbers, 0);
        for_each_part(parts, [&](size_t part) {
            for (auto [number, head] : decoded[part].numbered) {
                std::atomic_ref<uint32_t> slot(index.by_record[number]);
                uint32_t seen = slot.load(std::memory_order_relaxed);
                while (seen < head + 1 && !slot.compare_exchange_weak(seen, head + 1)) {
                }
            }
        });
    }
    std::string joined;
    for (DecodedPart& part : decoded) {
        for (size_t i = 0; index.renumbering && i < part.numbered.size(); ++i) {
            uint32_t head = part.numbered[i].second;
            SideEntryView entry = entry_at(index, head, joined);
            index.by_key.emplace(disk_and_key(entry.disk_id, entry.key), head);
        }
        index.heads.push_back(std::move(part.heads));
    }
    return index;
}

void for_each_side_entry(const SideIndex& index,
                         const std::function<void(const SideEntryView& entry)>& take) {
    std::string joined;
    for (const std::vector<uint32_t>& heads : index.heads) {
        for (uint32_t head : heads) {
            take(entry_at(index, head, joined));
        }
    }
}

bool side_index_empty(const SideIndex& index) {
    return std::all_of(index.heads.begin(), index.heads.end(),
                       [](const std::vector<uint32_t>& heads) { return heads.empty(); });
}

std::optional<SideEntryView> side_entry_of(const SideIndex& index, uint32_t number,
                                           const uint8_t raw[FILE_RECORD_SIZE],
                                           std::string& joined) {
    if (index.renumbering) {
        std::string id = to_upper_ascii(std::string(record_text(raw + FILE_DISK_ID, DISK_ID_SIZE)));
        std::optional<SideEntryView> found;
        uint32_t found_at = 0;
        auto [first, last] = index.by_key.equal_range(disk_and_key(id, file_record_key(raw)));
        for (auto at = first; at != last; ++at) {
            SideEntryView entry = entry_at(index, at->second, joined);
            if (!belongs_to(entry, raw)) {
                continue;
            }
            // The last one of this number, else the last one of all.
            bool better =
                !found || (entry.record == number && found->record != number) ||
                ((entry.record == number) == (found->record == number) && at->second > found_at);
            if (better) {
                found = entry;
                found_at = at->second;
            }
        }
        // Its payload again, as the look at later ones may have put theirs in its place.
        return found ? std::optional(entry_at(index, found_at, joined)) : std::nullopt;
    }
    if (number >= index.by_record.size() || index.by_record[number] == 0) {
        return std::nullopt;
    }
    SideEntryView entry = entry_at(index, index.by_record[number] - 1, joined);
    if (!belongs_to(entry, raw)) {
        return std::nullopt;
    }
    return entry;
}

SidePlaces learn_side_places(SideFile file, uint8_t kind) {
    SidePlaces places;
    if (!side_file_exists(file)) {
        return places;
    }
    RecordFile records;
    record_file_open(records, side_file_path(file).c_str(), OPEN_READ, SIDE_RECORD_SIZE);
    uint32_t at = 0;
    const uint8_t* first = nullptr;
    while (uint32_t count = record_file_next_block(records, first)) {
        for (uint32_t i = 0; i < count; ++i, ++at) {
            // Only heads count; a piece never passes for one. Whether all its pieces are
            // there is seen when the entry is read.
            const uint8_t* head = first + size_t{i} * SIDE_RECORD_SIZE;
            if (!is_head_record(head) || load_16(head + SIDE_DELETED) != 0) {
                continue;
            }
            if (head[SIDE_KIND] == RENUMBERING_MARK) {
                places.renumbering = true;
                continue;
            }
            uint32_t number = load_32(head + SIDE_RECORD);
            if (head[SIDE_KIND] != kind || number == NO_RECORD) {
                continue;
            }
            if (number >= places.head_of.size()) {
                places.head_of.resize(size_t{number} + 1, 0);
            }
            places.head_of[number] = at + 1;
        }
    }
    record_file_close(records);
    return places;
}

bool read_side_entry_at(SideFile file, uint32_t head, uint8_t kind, uint32_t number,
                        const uint8_t raw[FILE_RECORD_SIZE], std::string& payload) {
    if (!side_file_exists(file)) {
        return false;
    }
    RecordFile records;
    record_file_open(records, side_file_path(file).c_str(), OPEN_READ, SIDE_RECORD_SIZE);
    std::vector<uint8_t> bytes(SIDE_RECORD_SIZE);
    record_file_seek_record(records, head);
    bool whole = record_file_read(records, bytes.data()) && is_head_record(bytes.data());
    uint32_t pieces = whole ? load_16(bytes.data() + SIDE_PIECES) : 0;
    for (uint32_t piece = 1; whole && piece < pieces; ++piece) {
        bytes.resize(bytes.size() + SIDE_RECORD_SIZE);
        whole = record_file_read(records, bytes.data() + bytes.size() - SIDE_RECORD_SIZE);
    }
    record_file_close(records);
    if (!whole) {
        return false;
    }
    bool found = false;
    std::string joined;
    decode_side_entries(
        bytes.data(), bytes.size(), joined, [&](const SideEntryView& entry, uint32_t at, uint32_t) {
            if (at == 0 && entry.kind == kind && entry.record == number && belongs_to(entry, raw)) {
                payload.assign(entry.payload);
                found = true;
            }
        });
    return found;
}
