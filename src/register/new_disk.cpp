#include "register/new_disk.h"

#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "register/directory_scan.h"
#include "register/disk_marker.h"
#include "register/disk_store.h"
#include "register/new_disk_decision.h"
#include "register/remembered_images.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/line_editor.h"
#include "tui/progress_window.h"

#include <cstring>

namespace {

constexpr int16_t DISK_ID_MAX = 4;

// The typed ID, trimmed and upper-cased; false on Esc or when nothing is left.
bool ask_new_id(char new_id[DISK_ID_SIZE]) {
    new_id[0] = 0;
    if (!edit_line(new_id, DISK_ID_MAX, " Enter ID for the new disk ", false)) {
        return false;
    }
    trim_spaces(new_id);
    to_upper_ascii(new_id);
    trim_spaces(new_id);
    return new_id[0] != 0;
}

bool registered(const char* disk_id) {
    BusyIndicator busy;
    return is_disk_registered(disk_id);
}

// Asks whether the catalogued disk that holds new_id is to be replaced.
bool overwrite_catalogued_disk(const char* new_id) {
    if (ask_pair("Disk ", new_id, " is already in the database.", ButtonPair::OVERWRITE_CANCEL) !=
        PairAnswer::FIRST) {
        return false;
    }
    return ask_pair("Insert the disk for drive ", current_drive_text().text, "",
                    ButtonPair::CONTINUE_CANCEL) == PairAnswer::FIRST;
}

// Scans the diskette into new records and, once the comment is in, makes them the entry of
// new_id in place of whatever the catalogue held under it (a disk it replaces, or file
// records left without a disk). Until then the old entry stays; a failure or a kill takes
// the new records back.
void register_in_place(const char* new_id, DiskReplacement& change) {
    // An interrupted scan is told, and the disk is stored all the same: what it had stored
    // is committed with the disk record.
    ScanOutcome outcome = scan_disk(new_id, nullptr, 0, &change.new_files);
    if (outcome == ScanOutcome::INTERRUPTED) {
        message_box("Scan of disk ", new_id, " interrupted.  The disk is only partly catalogued.");
    }
    DiskRecord record{};
    {
        BusyIndicator busy;
        record = measure_disk_record(new_id, "");
    }
    ask_disk_comment(record);
    {
        BusyIndicator busy;
        FileProgressWindow window("Deleting from database.");
        commit_disk_replacement(change, record, show_progress_file_name);
        remember_drive_source(new_id);
    }
    if (outcome == ScanOutcome::COMPLETE) {
        message_box("Disk ", new_id, " has been successfuly registered.");
    }
}

// A registration cut short (told to the user already) leaves the catalogue as it was, or
// as committed.
void settle_after_failure() {
    run_disk_operation([] {
        FileProgressWindow window("Deleting from database.");
        settle_unfinished_change(show_progress_file_name);
    });
}

void new_disk_steps() {
    char new_id[DISK_ID_SIZE];
    if (!ask_new_id(new_id)) {
        return;
    }
    // What decides the registration and the registration itself, one program at a time:
    // no other program takes this ID or this diskette meanwhile.
    DiskEntryLock entries;
    bool new_id_registered = registered(new_id);
    if (ask_pair("Insert disk for drive ", current_drive_text().text, "",
                 ButtonPair::CONTINUE_CANCEL) != PairAnswer::FIRST) {
        return;
    }
    char old_id[MARKER_ID_SIZE] = "";
    bool marker_found = find_disk_marker(old_id);
    bool old_id_registered = marker_found && registered(old_id);
    bool same_id = marker_found && std::strcmp(old_id, new_id) == 0;

    switch (decide_new_disk(marker_found, new_id_registered, same_id, old_id_registered)) {
    case NewDiskDecision::ALREADY_REGISTERED:
        message_box("Disk ", new_id, " is already registered.  Use 'Update'.");
        return;
    case NewDiskDecision::OTHER_DISK:
        message_box("This is disk ", old_id, " !  Use 'Update'.");
        return;
    case NewDiskDecision::ASK_OVERWRITE:
        if (!overwrite_catalogued_disk(new_id)) {
            return;
        }
        break;
    case NewDiskDecision::REGISTER:
        // File records left under this ID without a disk record go with the commit, so
        // that this disk does not take them over.
        break;
    }

    if (marker_found) {
        remove_disk_marker(old_id);
    }
    create_disk_marker(new_id);
    DiskReplacement change;
    {
        BusyIndicator busy;
        change = describe_disk_entry(new_id);
        begin_disk_replacement(change);
    }
    if (!run_disk_operation([&] { register_in_place(new_id, change); }, Busy::HIDDEN)) {
        settle_after_failure();
    }
}

} // namespace

void register_new_disk() {
    // After a failure, told to the user already, what was done stays done.
    run_disk_operation(new_disk_steps, Busy::HIDDEN);
}
