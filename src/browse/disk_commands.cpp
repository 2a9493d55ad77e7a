#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "browse/match.h"
#include "catalog/store.h"
#include "platform/base/ascii_text.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"
#include "tui/line_editor.h"

namespace {

constexpr int16_t DISK_ID_LENGTH = 4;

} // namespace

void show_disk() {
    char id[DISK_ID_LENGTH + 1] = "";
    if (!edit_line(id, DISK_ID_LENGTH, " Enter disk ID ", false) || id[0] == 0) {
        return;
    }
    trim_spaces(id);
    to_upper_ascii(id);
    bool registered = false;
    if (!run_disk_operation([&] { registered = is_disk_registered(id); })) {
        return;
    }
    if (registered) {
        show_file_list(FILES_OF_DISK, id, DISK_FILES_CAPACITY);
    } else {
        message_box("Disk ", id, " is not registered in the database !");
    }
}

void show_all_files() {
    show_file_list(FILES_ALL, "", ALL_FILES_CAPACITY);
}
