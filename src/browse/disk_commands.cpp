#include "browse/browse_commands.h"
#include "browse/file_list.h"
#include "register/disk_id_question.h"

void show_disk() {
    char id[DISK_ID_SIZE] = "";
    if (ask_registered_disk_id(id)) {
        show_file_list(FileListMode::OF_DISK, id, DISK_FILES_CAPACITY);
    }
}

void show_all_files() {
    show_file_list(FileListMode::ALL, "", ALL_FILES_CAPACITY);
}
