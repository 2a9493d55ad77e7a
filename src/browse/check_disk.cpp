#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "catalog/store.h"
#include "register/remembered_images.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"

void check_disk() {
    char id[MARKER_ID_SIZE] = "";
    if (ask_pair("Insert disk for drive ", current_drive_text().text, "", PAIR_CONTINUE_CANCEL) !=
        1) {
        return;
    }
    bool marked = false;
    if (!run_disk_operation([&] { marked = identify_diskette(id); }, Busy::hidden)) {
        return;
    }
    if (!marked) {
        message_box("This disk is not marked !", "", "");
        return;
    }
    bool registered = false;
    if (!run_disk_operation([&] { registered = is_disk_registered(id); })) {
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
