#include "register/disk_id_question.h"

#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/line_editor.h"

namespace {

constexpr int16_t DISK_ID_LENGTH = DISK_ID_SIZE - 1;

// The ID typed, trimmed and in upper case (empty when none was); false after Esc.
bool type_disk_id(char id[DISK_ID_SIZE]) {
    id[0] = 0;
    if (!edit_line(id, DISK_ID_LENGTH, " Enter disk ID ", false)) {
        return false;
    }
    trim_spaces(id);
    to_upper_ascii(id);
    return true;
}

// True when the disk is registered; the user is told when it is not.
bool registered_disk(const char* id) {
    bool registered = false;
    if (!run_disk_operation([&] { registered = is_disk_registered(id); })) {
        return false;
    }
    if (!registered) {
        message_box("Disk ", id, " is not registered in the database !");
    }
    return registered;
}

} // namespace

bool ask_registered_disk_id(char id[DISK_ID_SIZE]) {
    return type_disk_id(id) && id[0] != 0 && registered_disk(id);
}

bool ask_disk_of_empty_drive(char id[DISK_ID_SIZE]) {
    if (!type_disk_id(id)) {
        return false;
    }
    // No ID: the diskette is in the drive by now.
    return id[0] == 0 || registered_disk(id);
}

bool hold_asked_image_in_empty_drive(std::optional<RememberedImageInDrive>& held) {
    if (drive_holds_medium(current_drive) || !any_remembered_image()) {
        return true;
    }
    char id[DISK_ID_SIZE] = "";
    if (!ask_disk_of_empty_drive(id)) {
        return false;
    }
    if (id[0] != 0) {
        held.emplace(id);
    }
    return true;
}
