#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "catalog/store.h"
#include "config/settings.h"
#include "frame/disk_error.h"
#include "register/disk_marker.h"
#include "tui/dialogs.h"

void check_disk() {
    char id[MARKER_ID_SIZE] = "";
    bool registered = false;
    try {
        DiskRecoveryPoint armed;
        if (ask_pair("Insert disk for drive ", current_drive_text, "", PAIR_CONTINUE_CANCEL) != 1) {
            return;
        }
        if (!find_disk_marker(id)) {
            message_box("This disk is not marked !", "", "");
            return;
        }
        registered = is_disk_registered(id);
    } catch (const DiskOperationAbandoned&) {
        return;
    }
    if (!registered) {
        message_box("This is disk ", id, ", but it is not registered in the database");
        return;
    }
    if (ask_pair("This is disk ", id, "", PAIR_LIST_CANCEL) == 1) {
        show_file_list(FILES_OF_DISK, id, DISK_FILES_CAPACITY);
    }
}
