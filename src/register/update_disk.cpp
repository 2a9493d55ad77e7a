#include "register/update_disk.h"

#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/disk/dos_files.h"
#include "platform/host/system.h"
#include "register/disk_marker.h"
#include "register/disk_store.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/progress_window.h"

#include <cstring>

namespace {

const char* const NO_MEMORY = "Not enough memory for this option !";

void free_table(CommentTable& table) {
    mem_free(table.entries);
    mem_free(table.records);
    table.entries = nullptr;
    table.records = nullptr;
    table.capacity = 0;
}

bool grow_table(CommentTable& table) {
    int capacity = table.capacity + COMMENT_TABLE_STEP;
    if (capacity > COMMENT_TABLE_MAX) {
        return false;
    }
    CommentTable larger;
    if (!allocate_comment_table(larger, capacity)) {
        return false;
    }
    size_t kept = static_cast<size_t>(table.capacity);
    std::memcpy(larger.entries, table.entries, kept * sizeof(SavedComment));
    std::memcpy(larger.records, table.records, kept * sizeof(uint32_t));
    std::swap(table.entries, larger.entries);
    std::swap(table.records, larger.records);
    std::swap(table.capacity, larger.capacity);
    return true;
}

enum DropWhich {
    DROP_COLLECTED,     // the old records, once the new ones are stored
    DROP_NOT_COLLECTED, // the new records of an interrupted scan
};

// Marks deleted the records of disk_id in use that are, or are not, in the table.
void drop_file_records(const char* disk_id, const CommentTable& table, int count, DropWhich which) {
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ_WRITE, FILE_RECORD_SIZE);
    FileProgressWindow window("Deleting from database.");
    uint8_t raw[FILE_RECORD_SIZE];
    int next = 0; // the table's record numbers rise in file order
    for (uint32_t n = 0; record_file_read(file, raw); ++n) {
        bool collected = next < count && table.records[next] == n;
        next += collected ? 1 : 0;
        FileRecord record{};
        decode_file_record(raw, record);
        if (record.deleted != 0 || std::strcmp(record.disk_id, disk_id) != 0 ||
            collected != (which == DROP_COLLECTED)) {
            continue;
        }
        show_progress_file_name(record.name);
        raw[FILE_DELETED] = 1;
        raw[FILE_DELETED + 1] = 0;
        record_file_back_one(file);
        record_file_write(file, raw);
    }
    record_file_close(file);
}

// The drop as an operation of its own: on a disk error the user learns that running Update
// again mends the entry (it collects old and new records alike and keeps one set).
bool drop_or_tell(const char* disk_id, const CommentTable& table, int count, DropWhich which) {
    if (!run_disk_operation([&] { drop_file_records(disk_id, table, count, which); })) {
        message_box("Updating disk ", disk_id, " interrupted.  Use 'Update' again.");
        return false;
    }
    return true;
}

void update_steps(CommentTable& table) {
    char id[MARKER_ID_SIZE] = "";
    if (!find_disk_marker(id) || !is_disk_registered(id)) {
        message_box("This disk is not registered in database.", " Use 'New disk'.", "");
        return;
    }
    if (ask_pair("This is disk ", id, "", PAIR_REGISTER_CANCEL) != 1) {
        return;
    }
    int count = collect_file_comments(table, id);
    if (count < 0) {
        message_box(NO_MEMORY, "", "");
        return;
    }
    replace_disk_record(id);
    if (scan_disk(id, table.entries, count) != SCAN_COMPLETE) {
        if (drop_or_tell(id, table, count, DROP_NOT_COLLECTED)) {
            message_box("Updating disk ", id, " interrupted.  Its old file list is kept.");
        }
        return;
    }
    if (drop_or_tell(id, table, count, DROP_COLLECTED)) {
        message_box("Updating disk ", id, " completed !");
    }
}

} // namespace

CommentTable::~CommentTable() {
    free_table(*this);
}

bool allocate_comment_table(CommentTable& table, int capacity) {
    free_table(table);
    size_t entries = static_cast<size_t>(capacity) * sizeof(SavedComment);
    size_t records = static_cast<size_t>(capacity) * sizeof(uint32_t);
    table.entries = static_cast<SavedComment*>(mem_alloc(entries));
    table.records = static_cast<uint32_t*>(mem_alloc(records));
    if (!table.entries || !table.records) {
        free_table(table);
        return false;
    }
    std::memset(table.entries, 0, entries);
    std::memset(table.records, 0, records);
    table.capacity = capacity;
    return true;
}

int collect_file_comments(CommentTable& table, const char* disk_id) {
    BusyIndicator busy;
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    int count = 0;
    uint8_t raw[FILE_RECORD_SIZE];
    for (uint32_t n = 0; record_file_read(file, raw); ++n) {
        FileRecord& record = file_record_buffer;
        decode_file_record(raw, record);
        if (record.deleted != 0 || std::strcmp(record.disk_id, disk_id) != 0) {
            continue;
        }
        SavedComment& entry = table.entries[count];
        copy_text_field(entry.name, record.name, FILE_NAME_SIZE);
        copy_text_field(entry.comment, record.comment, FILE_COMMENT_SIZE);
        copy_text_field(entry.dir_path, record.dir_path, DIR_PATH_SIZE);
        table.records[count] = n;
        ++count;
        if (count == table.capacity && !grow_table(table)) {
            record_file_close(file);
            return -1;
        }
    }
    record_file_close(file);
    return count;
}

void update_disk() {
    CommentTable table;
    if (!allocate_comment_table(table, COMMENT_TABLE_START)) {
        message_box(NO_MEMORY, "", "");
        return;
    }
    if (ask_pair("Insert disk for drive ", current_drive_text().text, "", PAIR_CONTINUE_CANCEL) !=
        1) {
        return;
    }
    // A failure is reported; one before the scan leaves the catalogue as it was.
    run_disk_operation([&] { update_steps(table); }, Busy::hidden);
}
