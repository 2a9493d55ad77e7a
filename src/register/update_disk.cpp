#include "register/update_disk.h"

#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/content_hashes.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/disk/dos_files.h"
#include "platform/host/system.h"
#include "register/disk_id_question.h"
#include "register/disk_marker.h"
#include "register/disk_store.h"
#include "register/remembered_images.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/progress_window.h"

#include <cstring>
#include <optional>
#include <utility>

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

// After a failure mid-way (told to the user already) the change is taken back, or put in
// place if it was committed, and the user learns which.
void settle_after_failure(const char* id) {
    Recovery settled = Recovery::nothing;
    bool done = run_disk_operation([&] {
        FileProgressWindow window("Deleting from database.");
        settled = settle_unfinished_change(show_progress_file_name);
    });
    if (!done) {
        message_box("Updating disk ", id, " interrupted.  Use 'Update' again.");
    } else if (settled == Recovery::completed) {
        message_box("Updating disk ", id, " completed !");
    } else {
        message_box("Updating disk ", id, " interrupted.  Its old file list is kept.");
    }
}

// The scan's new file records become the disk's entry with `record`, the old ones go: the
// entry as the catalogue holds it now, for another program may have changed it, or put other
// records into its slots, since it was collected. False, with the new records taken back,
// when another program took the disk out meanwhile.
bool put_in_place(DiskReplacement& change, const DiskRecord& record) {
    BusyIndicator busy;
    FileProgressWindow window("Deleting from database.");
    CatalogueChangeLock lock;
    DiskReplacement now = describe_disk_entry(change.disk_id);
    if (now.old_disk_record == NO_RECORD) {
        roll_back_disk_replacement(change, show_progress_file_name);
        return false;
    }
    change.old_disk_record = now.old_disk_record;
    change.old_files = std::move(now.old_files);
    commit_disk_replacement(change, record, show_progress_file_name);
    return true;
}

void take_back(const DiskReplacement& change) {
    BusyIndicator busy;
    FileProgressWindow window("Deleting from database.");
    roll_back_disk_replacement(change, show_progress_file_name);
}

void update_steps(CommentTable& table) {
    // The disk's old entry as read here stays the one replaced: no other program replaces
    // an entry meanwhile.
    DiskEntryLock entries;
    char id[MARKER_ID_SIZE] = "";
    if (!identify_diskette(id) || !is_disk_registered(id)) {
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
    // Every answer is in before the catalogue changes.
    DiskReplacement change;
    copy_text_field(change.disk_id, id, DISK_ID_SIZE);
    DiskRecord record{};
    {
        BusyIndicator busy;
        DiskRecord old{};
        change.old_disk_record = find_disk_record(id, old);
        record = measure_disk_record(id, old.comment);
    }
    ask_disk_comment(record);
    change.old_files.assign(table.records, table.records + count);
    {
        BusyIndicator busy;
        // The new records are read without hashes; the old ones may not describe them.
        forget_disk_hashes(id);
        begin_disk_replacement(change);
    }
    bool done = run_disk_operation(
        [&] {
            if (scan_disk(id, table.entries, count, &change.new_files) != SCAN_COMPLETE) {
                take_back(change);
                message_box("Updating disk ", id, " interrupted.  Its old file list is kept.");
                return;
            }
            if (!put_in_place(change, record)) {
                tell_catalogue_changed();
                return;
            }
            remember_drive_source(id);
            message_box("Updating disk ", id, " completed !");
        },
        Busy::hidden);
    if (!done) {
        settle_after_failure(id);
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
        FileRecord record{};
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
    run_disk_operation(
        [&] {
            // An empty drive may be given a remembered image, for the whole update.
            std::optional<RememberedImageInDrive> image;
            if (hold_asked_image_in_empty_drive(image)) {
                update_steps(table);
            }
        },
        Busy::hidden);
}
