#include "catalog/change_journal.h"

#include "catalog/archive_index.h"
#include "catalog/catalogue_index.h"
#include "catalog/catalogue_lock.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/long_names.h"
#include "catalog/record_file.h"
#include "catalog/side_file_upkeep.h"
#include "platform/base/little_endian.h"
#include "platform/disk/dos/dos_file.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr char JOURNAL_MAGIC[8] = {'Q', 'M', 'J', 'R', 'N', 'L', '2', 0};
// A rename's journal: the same, with the ID of the old entry before the checksum.
constexpr char JOURNAL_MAGIC_RENAME[8] = {'Q', 'M', 'J', 'R', 'N', 'L', '3', 0};
// A journal left by a build whose new records were stored in use: it names no new ones.
constexpr char JOURNAL_MAGIC_WITHOUT_NEW[8] = {'Q', 'M', 'J', 'R', 'N', 'L', '1', 0};
// The journal's layout: a fixed head, the old file records' numbers, the count and the
// numbers of the new ones, a checksum.
constexpr size_t AT_STATE = 8;
constexpr size_t AT_DISK_ID = 10;
constexpr size_t AT_OLD_DISK = 15;
constexpr size_t AT_NEW_SLOT = 19;
constexpr size_t AT_NEW_DISK = 23;
constexpr size_t AT_FILE_COUNT = AT_NEW_DISK + DISK_RECORD_SIZE;
constexpr size_t HEAD_SIZE = AT_FILE_COUNT + 4;
constexpr size_t NUMBER_SIZE = 4;
constexpr size_t COUNT_SIZE = 4;
constexpr size_t CHECKSUM_SIZE = 4;
// More old file records than a host file system's largest files hold: a damaged journal.
constexpr uint32_t FILE_COUNT_MAX = 0x7FFFFFFF / FILE_RECORD_SIZE;

constexpr uint32_t FNV_OFFSET = 2166136261u;
constexpr uint32_t FNV_PRIME = 16777619u;

uint32_t checksum_of(const uint8_t* bytes, size_t length) {
    uint32_t sum = FNV_OFFSET;
    for (size_t i = 0; i < length; ++i) {
        sum = (sum ^ bytes[i]) * FNV_PRIME;
    }
    return sum;
}

Recovery settle_journal(FileNameShown show_name);

const std::string& journal_path() {
    return data_paths.journal;
}

void commit_or_fail(const DiskReplacement& change, DosFile& file) {
    if (change.wait_for_medium) {
        report_if_failed(dos_commit(file.handle), file.path, DiskAction::WRITE);
    }
}

// The journal replaced whole, so it is always the old one or the new.
void write_journal(const DiskReplacement& change) {
    std::vector<uint8_t> bytes = encode_journal(change);
    dos_file_replace_whole(journal_path().c_str(), bytes.data(),
                           static_cast<uint32_t>(bytes.size()), change.wait_for_medium);
}

void remove_journal() {
    report_if_failed(dos_delete(journal_path().c_str()), journal_path(), DiskAction::DELETE);
}

// What a record file holds reaches the medium before the journal says it is there.
void commit_database_file(const DiskReplacement& change, const char* path, uint32_t record_size) {
    if (!change.wait_for_medium) {
        return;
    }
    RecordFile file;
    record_file_open(file, path, OPEN_READ_WRITE, record_size);
    commit_or_fail(change, file.file);
    record_file_close(file);
}

bool disk_slot_is_free_or(const uint8_t* raw, uint32_t slot, uint32_t old_slot) {
    return disk_record_deleted(raw) || slot == old_slot;
}

// The first slot that is free once the old disk record goes: where the new one is stored.
uint32_t find_new_disk_slot(uint32_t old_slot) {
    if (catalogue_index_ready()) {
        return indexed_new_disk_slot(old_slot);
    }
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ, DISK_RECORD_SIZE);
    uint8_t raw[DISK_RECORD_SIZE];
    uint32_t slot = 0;
    while (record_file_read(file, raw) && !disk_slot_is_free_or(raw, slot, old_slot)) {
        ++slot;
    }
    record_file_close(file);
    return slot;
}

void read_or_fail(RecordFile& file, uint8_t* raw) {
    if (!record_file_read(file, raw)) {
        report_disk_error();
    }
}

void mark_deleted(uint8_t* raw) {
    store_16(raw, RECORD_DELETED);
}

// The ID whose records the change replaces.
const char* old_entry_id(const DiskReplacement& change) {
    return change.renamed_from[0] != 0 ? change.renamed_from : change.disk_id;
}

// Marks the old disk record deleted while it still is the disk's.
void drop_old_disk_record(const DiskReplacement& change, RecordFile& file, uint32_t count) {
    if (change.old_disk_record == NO_RECORD || change.old_disk_record >= count) {
        return;
    }
    uint8_t raw[DISK_RECORD_SIZE];
    record_file_seek_record(file, change.old_disk_record);
    read_or_fail(file, raw);
    DiskRecord old{};
    decode_disk_record(raw, old);
    if (old.deleted == 0 && disk_ids_equal(old.disk_id, old_entry_id(change))) {
        mark_deleted(raw);
        record_file_back_one(file);
        record_file_write(file, raw);
    }
}

// The committed disk record in place and the old one gone, the old one first, so that the
// disk never has two; done again after a kill, it changes nothing more.
void put_new_disk_record(const DiskReplacement& change) {
    RecordFile file;
    record_file_open(file, data_paths.disks.c_str(), OPEN_READ_WRITE, DISK_RECORD_SIZE);
    uint32_t count = record_file_count(file);
    uint8_t raw[DISK_RECORD_SIZE];
    if (change.new_disk_slot == NO_RECORD) {
        drop_old_disk_record(change, file, count);
        commit_or_fail(change, file.file);
        record_file_close(file);
        return;
    }
    if (change.new_disk_slot > count) {
        report_disk_error(); // the journal does not belong to this file
    }
    if (change.new_disk_slot < count) {
        record_file_seek_record(file, change.new_disk_slot);
        read_or_fail(file, raw);
        bool ours = disk_slot_is_free_or(raw, change.new_disk_slot, change.old_disk_record) ||
                    std::memcmp(raw, change.new_disk, DISK_RECORD_SIZE) == 0;
        if (!ours) {
            report_disk_error();
        }
    }
    if (change.old_disk_record != change.new_disk_slot) {
        drop_old_disk_record(change, file, count);
    }
    record_file_seek_record(file, change.new_disk_slot);
    record_file_write(file, change.new_disk);
    commit_or_fail(change, file.file);
    record_file_close(file);
}

// Rewrites the file records of the given rising numbers that `change_record` changes (it
// returns false to leave a record as it is), then commits the file.
template <typename ChangeRecord>
void rewrite_file_records(const DiskReplacement& change, const std::vector<uint32_t>& numbers,
                          ChangeRecord change_record) {
    if (numbers.empty()) {
        return;
    }
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
    uint32_t count = record_file_count(file);
    uint8_t raw[FILE_RECORD_SIZE];
    for (uint32_t number : numbers) {
        if (number >= count) {
            break; // rising numbers: the rest lie past the end as well
        }
        record_file_seek_record(file, number);
        read_or_fail(file, raw);
        if (!change_record(raw)) {
            continue;
        }
        record_file_back_one(file);
        record_file_write(file, raw);
    }
    commit_or_fail(change, file.file);
    record_file_close(file);
}

// Drops the old file records by number, each only while it still is one of the disk's.
void drop_old_files(const DiskReplacement& change, FileNameShown show_name) {
    rewrite_file_records(change, change.old_files, [&](uint8_t* raw) {
        FileRecord old{};
        decode_file_record(raw, old);
        if (old.deleted != 0 || !disk_ids_equal(old.disk_id, old_entry_id(change))) {
            return false;
        }
        show_name(old.name);
        mark_deleted(raw);
        return true;
    });
}

// Makes the new file records live by number, each only while it still is an uncommitted
// one of the disk's, so that doing it again after a kill changes nothing more.
void make_new_files_live(const DiskReplacement& change) {
    rewrite_file_records(change, change.new_files, [&](uint8_t* raw) {
        if (load_16(raw + FILE_DELETED) != RECORD_UNCOMMITTED ||
            std::strcmp(file_record_disk_id(raw), change.disk_id) != 0) {
            return false;
        }
        store_16(raw + FILE_DELETED, RECORD_IN_USE);
        return true;
    });
}

// The old files go first and the new ones come last, so a file record in use always has
// its disk record and no file is the disk's twice. The new records are stored without
// content hashes, so the old ones go before the old records they describe: a break in
// between leaves a file without its hash, never a hash that outlives its file. A change
// that replaces no file list (the disk record measured again) keeps them. The details of
// the new files were stored with them and count as they go live; the volume stored for the
// change counts from the end, done again by a settling after a kill.
void complete(const DiskReplacement& change, FileNameShown show_name) {
    if (!change.old_files.empty()) {
        forget_disk_hashes(change.disk_id);
    }
    // Nobody reads the entries of records that go; dropped, no later record in their slots
    // with the same content takes them for its own.
    forget_record_side_entries(MEMBERS_SIDE_FILE, change.old_files);
    drop_old_files(change, show_name);
    put_new_disk_record(change);
    make_new_files_live(change);
    confirm_disk_volume(change.disk_id);
    remove_journal();
}

void roll_back(const DiskReplacement& change, FileNameShown show_name) {
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
    uint8_t raw[FILE_RECORD_SIZE];
    auto next_old = change.old_files.begin();
    for (uint32_t n = 0; record_file_read(file, raw); ++n) {
        while (next_old != change.old_files.end() && *next_old < n) {
            ++next_old;
        }
        bool old = next_old != change.old_files.end() && *next_old == n;
        FileRecord record{};
        decode_file_record(raw, record);
        bool stored_since = record.deleted == RECORD_UNCOMMITTED ||
                            (change.new_files_in_use && record.deleted == RECORD_IN_USE && !old);
        if (!stored_since || std::strcmp(record.disk_id, change.disk_id) != 0) {
            continue;
        }
        show_name(record.name);
        mark_deleted(raw);
        record_file_back_one(file);
        record_file_write(file, raw);
    }
    commit_or_fail(change, file.file);
    record_file_close(file);
    forget_pending_volume(change.disk_id);
    remove_journal();
}

// A committed journal carries a record in use of its own disk, or for a removal none at
// all and no new files.
bool committed_record_fits(const DiskReplacement& change) {
    if (change.new_disk_slot == NO_RECORD) {
        return std::all_of(std::begin(change.new_disk), std::end(change.new_disk),
                           [](uint8_t byte) { return byte == 0; });
    }
    DiskRecord record{};
    decode_disk_record(change.new_disk, record);
    return record.deleted == 0 && std::strcmp(record.disk_id, change.disk_id) == 0;
}

// The whole journal file; false when there is none.
bool read_journal(std::vector<uint8_t>& bytes) {
    int handle = -1;
    DosError opened = dos_open(journal_path().c_str(), OPEN_READ | OPEN_NO_FOLLOW, handle);
    if (opened == DOS_ERR_FILE_NOT_FOUND) {
        return false;
    }
    DosFile file;
    file.handle = opened == DOS_OK ? handle : -1;
    report_if_failed(opened, journal_path(), DiskAction::OPEN);
    uint64_t length = 0;
    uint64_t start = 0;
    if (dos_seek_long(file.handle, 0, SEEK_FROM_END, length) != DOS_OK ||
        dos_seek_long(file.handle, 0, SEEK_FROM_START, start) != DOS_OK) {
        report_disk_error();
    }
    constexpr uint64_t LONGEST = HEAD_SIZE + 2 * uint64_t{FILE_COUNT_MAX} * NUMBER_SIZE +
                                 COUNT_SIZE + DISK_ID_SIZE + CHECKSUM_SIZE;
    bytes.assign(static_cast<size_t>(std::min(length, LONGEST + 1)), 0);
    uint32_t got = dos_file_read(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
    bytes.resize(got);
    dos_file_close(file);
    return true;
}

} // namespace

std::vector<uint8_t> encode_journal(const DiskReplacement& change) {
    bool rename = change.renamed_from[0] != 0;
    std::vector<uint8_t> bytes(HEAD_SIZE + change.old_files.size() * NUMBER_SIZE + COUNT_SIZE +
                               change.new_files.size() * NUMBER_SIZE + (rename ? DISK_ID_SIZE : 0) +
                               CHECKSUM_SIZE);
    uint8_t* out = bytes.data();
    std::memcpy(out, rename ? JOURNAL_MAGIC_RENAME : JOURNAL_MAGIC, sizeof JOURNAL_MAGIC);
    store_16(out + AT_STATE, static_cast<uint16_t>(change.state));
    std::memcpy(out + AT_DISK_ID, change.disk_id, DISK_ID_SIZE);
    store_32(out + AT_OLD_DISK, change.old_disk_record);
    store_32(out + AT_NEW_SLOT, change.new_disk_slot);
    std::memcpy(out + AT_NEW_DISK, change.new_disk, DISK_RECORD_SIZE);
    store_32(out + AT_FILE_COUNT, static_cast<uint32_t>(change.old_files.size()));
    size_t at = HEAD_SIZE;
    for (uint32_t number : change.old_files) {
        store_32(out + at, number);
        at += NUMBER_SIZE;
    }
    store_32(out + at, static_cast<uint32_t>(change.new_files.size()));
    at += COUNT_SIZE;
    for (uint32_t number : change.new_files) {
        store_32(out + at, number);
        at += NUMBER_SIZE;
    }
    if (rename) {
        std::memcpy(out + at, change.renamed_from, DISK_ID_SIZE);
        at += DISK_ID_SIZE;
    }
    store_32(out + at, checksum_of(out, at));
    return bytes;
}

namespace {

// Rising record numbers from `at`; false when they do not rise.
bool decode_numbers(const uint8_t* at, uint32_t count, std::vector<uint32_t>& numbers) {
    numbers.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        numbers[i] = load_32(at + size_t{i} * NUMBER_SIZE);
        if (i > 0 && numbers[i] <= numbers[i - 1]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool decode_journal(const uint8_t* bytes, size_t length, DiskReplacement& change) {
    if (length < HEAD_SIZE + CHECKSUM_SIZE) {
        return false;
    }
    bool rename = std::memcmp(bytes, JOURNAL_MAGIC_RENAME, sizeof JOURNAL_MAGIC_RENAME) == 0;
    bool names_new = rename || std::memcmp(bytes, JOURNAL_MAGIC, sizeof JOURNAL_MAGIC) == 0;
    if (!names_new &&
        std::memcmp(bytes, JOURNAL_MAGIC_WITHOUT_NEW, sizeof JOURNAL_MAGIC_WITHOUT_NEW) != 0) {
        return false;
    }
    uint32_t files = load_32(bytes + AT_FILE_COUNT);
    if (files > FILE_COUNT_MAX) {
        return false;
    }
    size_t new_count_at = HEAD_SIZE + size_t{files} * NUMBER_SIZE;
    uint32_t new_files = 0;
    if (names_new) {
        if (length < new_count_at + COUNT_SIZE + CHECKSUM_SIZE) {
            return false;
        }
        new_files = load_32(bytes + new_count_at);
        if (new_files > FILE_COUNT_MAX) {
            return false;
        }
    }
    size_t new_at = new_count_at + (names_new ? COUNT_SIZE : 0);
    size_t renamed_at = new_at + size_t{new_files} * NUMBER_SIZE;
    if (length != renamed_at + (rename ? DISK_ID_SIZE : 0) + CHECKSUM_SIZE) {
        return false;
    }
    size_t sum_at = length - CHECKSUM_SIZE;
    if (load_32(bytes + sum_at) != checksum_of(bytes, sum_at)) {
        return false;
    }
    uint16_t state = load_16(bytes + AT_STATE);
    if (state != static_cast<uint16_t>(JournalState::PREPARED) &&
        state != static_cast<uint16_t>(JournalState::COMMITTED)) {
        return false;
    }
    DiskReplacement decoded;
    decoded.state = static_cast<JournalState>(state);
    decoded.new_files_in_use = !names_new;
    std::memcpy(decoded.disk_id, bytes + AT_DISK_ID, DISK_ID_SIZE);
    if (decoded.disk_id[DISK_ID_SIZE - 1] != 0 || decoded.disk_id[0] == 0) {
        return false;
    }
    if (rename) {
        std::memcpy(decoded.renamed_from, bytes + renamed_at, DISK_ID_SIZE);
        if (decoded.renamed_from[DISK_ID_SIZE - 1] != 0 || decoded.renamed_from[0] == 0) {
            return false;
        }
    }
    decoded.old_disk_record = load_32(bytes + AT_OLD_DISK);
    decoded.new_disk_slot = load_32(bytes + AT_NEW_SLOT);
    std::memcpy(decoded.new_disk, bytes + AT_NEW_DISK, DISK_RECORD_SIZE);
    if (decoded.state == JournalState::COMMITTED && !committed_record_fits(decoded)) {
        return false;
    }
    if (!decode_numbers(bytes + HEAD_SIZE, files, decoded.old_files) ||
        !decode_numbers(bytes + new_at, new_files, decoded.new_files)) {
        return false;
    }
    change = std::move(decoded);
    return true;
}

DiskReplacement describe_disk_entry(const char* disk_id) {
    DiskReplacement change;
    copy_text_field(change.disk_id, disk_id, DISK_ID_SIZE);
    DiskRecord old_disk{};
    change.old_disk_record = find_disk_record(disk_id, old_disk);
    if (catalogue_index_ready()) {
        change.old_files = indexed_disk_files(disk_id);
        return change;
    }
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    uint32_t n = 0;
    const uint8_t* first = nullptr;
    for (uint32_t block = record_file_next_block(file, first); block > 0;
         block = record_file_next_block(file, first)) {
        for (uint32_t i = 0; i < block; ++i, ++n) {
            FileRecord record{};
            decode_file_record(first + size_t{i} * FILE_RECORD_SIZE, record);
            if (record.deleted == 0 && disk_ids_equal(record.disk_id, disk_id)) {
                change.old_files.push_back(n);
            }
        }
    }
    record_file_close(file);
    return change;
}

void begin_disk_replacement(DiskReplacement& change) {
    // From here until its commit or its taking back no other program replaces an entry.
    keep_disk_entries_for_journal();
    try {
        CatalogueChangeLock changing;
        settle_journal([](const char*) {});
        change.state = JournalState::PREPARED;
        write_journal(change);
    } catch (...) {
        journal_gone(); // the journal is not written: nothing to hold
        throw;
    }
}

void commit_disk_replacement(DiskReplacement& change, const DiskRecord& record,
                             FileNameShown show_name) {
    CatalogueChangeLock changing;
    std::sort(change.new_files.begin(), change.new_files.end());
    change.new_files.erase(std::unique(change.new_files.begin(), change.new_files.end()),
                           change.new_files.end());
    commit_database_file(change, data_paths.files.c_str(), FILE_RECORD_SIZE);
    change.new_disk_slot = find_new_disk_slot(change.old_disk_record);
    DiskRecord stored = record;
    stored.deleted = 0;
    copy_text_field(stored.disk_id, change.disk_id, DISK_ID_SIZE);
    encode_disk_record(stored, change.new_disk);
    change.state = JournalState::COMMITTED;
    write_journal(change);
    bool followed = catalogue_index_ready();
    complete(change, show_name);
    if (followed) {
        index_entry_replaced({old_entry_id(change), change.disk_id, change.old_disk_record,
                              change.new_disk_slot, change.old_files, change.new_files});
    }
    journal_gone();
}

void commit_disk_removal(DiskReplacement& change, FileNameShown show_name) {
    keep_disk_entries_for_journal();
    try {
        CatalogueChangeLock changing;
        settle_journal([](const char*) {});
        change.new_files.clear();
        change.new_disk_slot = NO_RECORD;
        std::fill(std::begin(change.new_disk), std::end(change.new_disk), uint8_t{0});
        change.state = JournalState::COMMITTED;
        write_journal(change);
        complete(change, show_name);
    } catch (...) {
        journal_gone(); // what is written is completed by the next settling
        throw;
    }
    journal_gone();
}

void roll_back_disk_replacement(const DiskReplacement& change, FileNameShown show_name) {
    CatalogueChangeLock changing;
    roll_back(change, show_name);
    journal_gone();
}

namespace {

Recovery settle_journal(FileNameShown show_name) {
    std::vector<uint8_t> bytes;
    if (!read_journal(bytes)) {
        return Recovery::NOTHING;
    }
    // What is settled here is no change that the index followed.
    forget_catalogue_index();
    DiskReplacement change;
    if (!decode_journal(bytes.data(), bytes.size(), change)) {
        set_journal_aside();
        return Recovery::DISCARDED;
    }
    if (change.state == JournalState::COMMITTED) {
        complete(change, show_name);
        return Recovery::COMPLETED;
    }
    roll_back(change, show_name);
    return Recovery::ROLLED_BACK;
}

// The name a journal is kept under when it is set aside: the time of day in it, and a
// number after it when that name is taken.
std::string dated_journal_name() {
    char stamp[sizeof "QM_JRNL-20001231-235959"];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "QM_JRNL-%Y%m%d-%H%M%S", std::localtime(&now));
    std::string name = data_paths.program_dir + stamp + ".DAT";
    for (int number = 1; host_path_kind(name.c_str()) != HostPathKind::NONE; ++number) {
        name = data_paths.program_dir + stamp + "-" + std::to_string(number) + ".DAT";
    }
    return name;
}

} // namespace

// A journal that another program still running holds is its own change under way; only one
// that no running program holds is settled, under the change lock.
Recovery settle_unfinished_change(FileNameShown show_name) {
    if (!try_hold_disk_entries()) {
        return Recovery::IN_USE;
    }
    DiskEntryLockHeld held;
    // No journal, nothing to settle: no change is counted, so that the start of a program
    // does not make the lists open in the others read their rows again. Under the entry
    // hold no other program can be writing one.
    if (host_path_kind(journal_path().c_str()) == HostPathKind::NONE) {
        journal_gone();
        return Recovery::NOTHING;
    }
    CatalogueChangeLock changing;
    Recovery recovery = settle_journal(show_name);
    journal_gone();
    return recovery;
}

bool unfinished_change_committed() {
    try {
        std::vector<uint8_t> bytes;
        DiskReplacement change;
        return read_journal(bytes) && decode_journal(bytes.data(), bytes.size(), change) &&
               change.state == JournalState::COMMITTED;
    } catch (const DiskOperationAbandoned&) {
        return false;
    }
}

std::string set_journal_aside() {
    std::string aside = dated_journal_name();
    if (dos_rename(journal_path().c_str(), aside.c_str()) != DOS_OK) {
        report_disk_error(disk_error_at(journal_path(), DiskAction::WRITE, DOS_ERR_ACCESS_DENIED));
    }
    return aside;
}
