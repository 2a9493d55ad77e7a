/*
 * Asks for a disk ID, accepts it only if the database has it, and, when the current drive is
 * empty, builds the caller's `held` from the answer.
 */
#include "register/disk_id_question.h"

#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/line_editor.h"

namespace {

constexpr int16_t DISK_ID_LENGTH = DISK_ID_SIZE - 1;

} // namespace

bool ask_registered_disk_id(char id[DISK_ID_SIZE]) {
    id[0] = 0;
    if (!edit_line(id, DISK_ID_LENGTH, " Enter disk ID ", false) || id[0] == 0) {
        return false;
    }
    trim_spaces(id);
    to_upper_ascii(id);
    bool registered = false;
    // An operation that did not complete returns before the message, so the disk is not reported
    // as unregistered without a finished lookup.
    if (!run_disk_operation([&] { registered = is_disk_registered(id); })) {
        return false;
    }
    if (!registered) {
        message_box("Disk ", id, " is not registered in the database !");
    }
    return registered;
}

bool hold_asked_image_in_empty_drive(std::optional<RememberedImageInDrive>& held) {
    // True with `held` untouched: there is nothing to ask.
    if (drive_holds_medium(current_drive) || !any_remembered_image()) {
        return true;
    }
    char id[DISK_ID_SIZE] = "";
    if (!ask_registered_disk_id(id)) {
        return false;
    }
    held.emplace(id);
    return true;
}
