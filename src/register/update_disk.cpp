#include "register/update_disk.h"

#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "catalog/record_file.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/disk/dos/dos_files.h"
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
// An update taken back leaves the disk record as it was, with the comment it had before
// the one typed for the update.
const char* const OLD_STATE_KEPT = " interrupted.  Its old file list and comment are kept.";

// Clears the pointers along with the memory, because a failed allocate_comment_table runs this and
// the destructor later runs it again on the same table.
void free_table(CommentTable& table) {
    mem_free(table.entries);
    mem_free(table.records);
    table.entries = nullptr;
    table.records = nullptr;
    table.capacity = 0;
}

// Copies into a larger table, leaving the old one untouched on failure. From 10 the capacity goes
// to 30, 50 and so on up to 530; the next step would be 550, above the limit of 546, so a table
// that fills at 530 is refused.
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
    // After the swaps `larger` holds the old arrays, and its destructor frees them on return.
    std::swap(table.entries, larger.entries);
    std::swap(table.records, larger.records);
    std::swap(table.capacity, larger.capacity);
    return true;
}

// After a failure mid-way (told to the user already) the change is taken back, or put in
// place if it was committed, and the user learns which.
void settle_after_failure(const char* id) {
    Recovery settled = Recovery::NOTHING;
    bool done = run_disk_operation([&] {
        FileProgressWindow window("Deleting from database.");
        settled = settle_unfinished_change(show_progress_file_name);
    });
    if (!done) {
        message_box("Updating disk ", id, " interrupted.  Use 'Update' again.");
    } else if (settled == Recovery::COMPLETED) {
        message_box("Updating disk ", id, " completed !");
    } else {
        message_box("Updating disk ", id, OLD_STATE_KEPT);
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

// The disk in the drive: its marker's, the one whose remembered image it holds unchanged,
// the one the user named, or the one whose remembered image lies where the drive's image
// file is, changed or not (a diskette that can carry no marker).
bool identify_for_update(const char* named, char id[MARKER_ID_SIZE]) {
    if (identify_diskette(id)) {
        return true;
    }
    if (named[0] != 0) {
        copy_text_field(id, named, MARKER_ID_SIZE);
        return true;
    }
    return disk_remembered_at_drive_image(id);
}

// Update from an empty drive: the user names the disk, and its remembered image goes into
// the drive, a changed one once the user has said to read it anew; no name goes on with
// the diskette put in meanwhile. False when the command is to end; `named` is the disk the
// user named, or empty.
bool hold_named_image(std::optional<NamedImageInDrive>& image, char named[DISK_ID_SIZE]) {
    named[0] = 0;
    if (drive_holds_medium(current_drive) || !any_remembered_image()) {
        return true;
    }
    if (!ask_disk_of_empty_drive(named)) {
        return false;
    }
    if (named[0] == 0) {
        return true;
    }
    image.emplace(named);
    if (image->changed && ask_pair("The image of disk ", named, " has changed.  Read it anew ?",
                                   ButtonPair::YES_NO) != PairAnswer::FIRST) {
        return false;
    }
    if (!image->held) {
        named[0] = 0; // no image: the drive stays empty, as for a diskette not inserted
    }
    return true;
}

void update_steps(DiskUpdate& update, const char* named) {
    // The disk's old entry as read here stays the one replaced: no other program replaces
    // an entry meanwhile.
    DiskEntryLock entries;
    char id[MARKER_ID_SIZE] = "";
    if (!identify_for_update(named, id) || !is_disk_registered(id)) {
        message_box("This disk is not registered in database.", " Use 'New disk'.", "");
        return;
    }
    if (ask_pair("This is disk ", id, "", ButtonPair::REGISTER_CANCEL) != PairAnswer::FIRST) {
        return;
    }
    if (!prepare_disk_update(id, update)) {
        message_box(NO_MEMORY, "", "");
        return;
    }
    // Every answer is in before the catalogue changes.
    DiskReplacement& change = update.change;
    const CommentTable& table = update.table;
    DiskRecord record{};
    {
        BusyIndicator busy;
        record = measure_disk_record(id, update.old_record.comment);
    }
    ask_disk_comment(record);
    {
        BusyIndicator busy;
        begin_disk_replacement(update.change);
    }
    bool done = run_disk_operation(
        [&] {
            if (scan_disk(id, table.entries, update.count, &change.new_files) !=
                ScanOutcome::COMPLETE) {
                take_back(change);
                message_box("Updating disk ", id, OLD_STATE_KEPT);
                return;
            }
            if (!put_in_place(change, record)) {
                tell_catalogue_changed();
                return;
            }
            remember_drive_source(id);
            message_box("Updating disk ", id, " completed !");
        },
        Busy::HIDDEN);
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
    // One block may have been obtained without the other; free_table releases it and leaves the
    // capacity at 0.
    if (!table.entries || !table.records) {
        free_table(table);
        return false;
    }
    std::memset(table.entries, 0, entries);
    std::memset(table.records, 0, records);
    table.capacity = capacity;
    return true;
}

// Needs a table already allocated with room for at least one entry, since the first match is
// stored without a check. On -1 the table still holds what was collected, but the caller gives up
// the update.
int collect_file_comments(CommentTable& table, const char* disk_id) {
    BusyIndicator busy;
    RecordFile file;
    record_file_open(file, data_paths.files.c_str(), OPEN_READ, FILE_RECORD_SIZE);
    int count = 0;
    uint8_t raw[FILE_RECORD_SIZE];
    // `n` counts skipped records too, so it is the position in the file: matches at positions 4
    // and 9 give records[0] = 4 and records[1] = 9.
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
        // Growing as soon as the table fills keeps entries[count] free for the next match.
        if (count == table.capacity && !grow_table(table)) {
            record_file_close(file);
            return -1;
        }
    }
    record_file_close(file);
    return count;
}

bool prepare_disk_update(const char* disk_id, DiskUpdate& update) {
    if (update.table.capacity == 0 && !allocate_comment_table(update.table, COMMENT_TABLE_START)) {
        return false;
    }
    update.count = collect_file_comments(update.table, disk_id);
    if (update.count < 0) {
        return false;
    }
    update.change = DiskReplacement{};
    copy_text_field(update.change.disk_id, disk_id, DISK_ID_SIZE);
    update.change.old_disk_record = find_disk_record(disk_id, update.old_record);
    update.change.old_files.assign(update.table.records, update.table.records + update.count);
    return true;
}

void update_disk() {
    DiskUpdate update;
    if (!allocate_comment_table(update.table, COMMENT_TABLE_START)) {
        message_box(NO_MEMORY, "", "");
        return;
    }
    if (ask_pair("Insert disk for drive ", current_drive_text().text, "",
                 ButtonPair::CONTINUE_CANCEL) != PairAnswer::FIRST) {
        return;
    }
    // A failure is reported; one before the scan leaves the catalogue as it was.
    run_disk_operation(
        [&] {
            // An empty drive may be given a remembered image, for the whole update.
            std::optional<NamedImageInDrive> image;
            char named[DISK_ID_SIZE] = "";
            if (hold_named_image(image, named)) {
                update_steps(update, named);
            }
        },
        Busy::HIDDEN);
}
