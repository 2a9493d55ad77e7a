#include "register/new_disk.h"

#include "catalog/records.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "register/directory_scan.h"
#include "register/disk_marker.h"
#include "register/disk_store.h"
#include "register/new_disk_decision.h"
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

// Every file record of the ID leaves the catalogue, each name shown as it goes.
void drop_disk_files(const char* disk_id) {
    BusyIndicator busy;
    FileProgressWindow window("Deleting from database.");
    remove_disk_files(disk_id, show_progress_file_name);
}

// Asks whether to drop the catalogued disk that holds new_id; on yes it is removed.
bool overwrite_catalogued_disk(const char* new_id) {
    if (!ask_pair("Disk ", new_id, " is already in the database.", PAIR_OVERWRITE_CANCEL)) {
        return false;
    }
    if (!ask_pair("Insert the disk for drive ", current_drive_text().text, "",
                  PAIR_CONTINUE_CANCEL)) {
        return false;
    }
    {
        BusyIndicator busy;
        remove_disk_record(new_id);
    }
    drop_disk_files(new_id);
    return true;
}

void new_disk_steps() {
    char new_id[DISK_ID_SIZE];
    if (!ask_new_id(new_id)) {
        return;
    }
    bool new_id_registered = registered(new_id);
    if (!ask_pair("Insert disk for drive ", current_drive_text().text, "", PAIR_CONTINUE_CANCEL)) {
        return;
    }
    char old_id[MARKER_ID_SIZE] = "";
    bool marker_found = find_disk_marker(old_id);
    bool old_id_registered = marker_found && registered(old_id);
    bool same_id = marker_found && std::strcmp(old_id, new_id) == 0;

    switch (decide_new_disk(marker_found, new_id_registered, same_id, old_id_registered)) {
    case NEW_DISK_ALREADY_REGISTERED:
        message_box("Disk ", new_id, " is already registered.  Use 'Update'.");
        return;
    case NEW_DISK_OTHER_DISK:
        message_box("This is disk ", old_id, " !  Use 'Update'.");
        return;
    case NEW_DISK_ASK_OVERWRITE:
        if (!overwrite_catalogued_disk(new_id)) {
            return;
        }
        break;
    case NEW_DISK_REGISTER:
        // File records of an unfinished registration under this ID have no disk record;
        // they go, so that this disk does not take them over.
        drop_disk_files(new_id);
        break;
    }

    if (marker_found) {
        remove_disk_marker(old_id);
    }
    create_disk_marker(new_id);
    // An interrupted scan is told, and the disk is stored all the same.
    ScanOutcome outcome = scan_disk(new_id);
    if (outcome == SCAN_INTERRUPTED) {
        message_box("Scan of disk ", new_id, " interrupted.  The disk is only partly catalogued.");
    }
    store_disk_record(new_id, 0);
    if (outcome == SCAN_COMPLETE) {
        message_box("Disk ", new_id, " has been successfuly registered.");
    }
}

} // namespace

void register_new_disk() {
    // After a failure, told to the user already, what was done stays done.
    run_disk_operation(new_disk_steps, Busy::hidden);
}
