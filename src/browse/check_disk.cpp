#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "catalog/store.h"
#include "register/disk_id_question.h"
#include "register/remembered_images.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"

#include <optional>

namespace {

// True with the ID of the registered diskette in the current drive once the user chose
// List; false when the command ends on the way.
bool identify_registered_diskette(char id[MARKER_ID_SIZE]) {
    if (ask_pair("Insert disk for drive ", current_drive_text().text, "",
                 ButtonPair::CONTINUE_CANCEL) != PairAnswer::FIRST) {
        return false;
    }
    // An empty drive may be given a remembered image until the diskette is known; the list
    // then fetches whatever its own commands need.
    std::optional<RememberedImageInDrive> image;
    bool go_on = false;
    bool marked = false;
    if (!run_disk_operation(
            [&] {
                go_on = hold_asked_image_in_empty_drive(image);
                marked = go_on && identify_diskette(id);
            },
            Busy::HIDDEN) ||
        !go_on) {
        return false;
    }
    if (!marked) {
        message_box("This disk is not marked !", "", "");
        return false;
    }
    bool registered = false;
    if (!run_disk_operation([&] { registered = is_disk_registered(id); })) {
        return false;
    }
    if (!registered) {
        message_box("This is disk ", id, ", but it is not registered in the database");
        return false;
    }
    return ask_pair("This is disk ", id, "", ButtonPair::LIST_CANCEL) == PairAnswer::FIRST;
}

} // namespace

void check_disk() {
    char id[MARKER_ID_SIZE] = "";
    if (identify_registered_diskette(id)) {
        show_file_list(FileListMode::OF_DISK, id, DISK_FILES_CAPACITY);
    }
}
