#include "browse/diskette_deletion.h"

#include "browse/record_edit.h"
#include "catalog/records.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/dos_wildcard.h"
#include "register/disk_marker.h"
#include "register/disk_store.h"
#include "register/remembered_images.h"
#include "settings/drives.h"
#include "tui/dialogs.h"
#include "tui/disk_operation.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Drive text, folder and name: 2 + 64 + 12 characters and the NUL.
constexpr int FULL_PATH_SIZE = 2 + DIR_PATH_SIZE + FILE_NAME_SIZE;
constexpr std::string_view ASK_BEFORE_PATH = "Delete ";
constexpr std::string_view ASK_AFTER_PATH = " from disk ?";
// A longer path would cut the end off the question.
constexpr size_t SHOWN_PATH_MAX = ASK_LINE_MAX - ASK_BEFORE_PATH.size() - ASK_AFTER_PATH.size();

// Asks for the diskette of disk_id until it is in the drive; false on Cancel or Esc.
bool right_diskette_inserted(const char* disk_id) {
    for (;;) {
        if (diskette_is(disk_id)) {
            return true;
        }
        if (ask_pair("This is not disk ", disk_id, " !", ButtonPair::CHANGE_DISK_CANCEL) !=
            PairAnswer::FIRST) {
            return false;
        }
    }
}

bool ask_file_deletion(const char* full_path) {
    if (std::strlen(full_path) > SHOWN_PATH_MAX) {
        return ask_pair("Delete file from disk ?", "", "", ButtonPair::YES_NO) == PairAnswer::FIRST;
    }
    return ask_pair(ASK_BEFORE_PATH.data(), full_path, ASK_AFTER_PATH.data(), ButtonPair::YES_NO) ==
           PairAnswer::FIRST;
}

int16_t delete_file_steps(const char* dir_path, const char* name, const char* disk_id) {
    if (!is_sound_catalogued_path(dir_path, name)) {
        message_box("Wrong file path in database !", "", "");
        return 0;
    }
    char full_path[FULL_PATH_SIZE];
    std::snprintf(full_path, sizeof full_path, "%s%s%s", current_drive_text().text, dir_path, name);
    if (!ask_file_deletion(full_path)) {
        return 0;
    }
    if (!right_diskette_inserted(disk_id)) {
        return 0;
    }
    BusyIndicator busy;
    // DOS deletes no read-only, hidden or system file.
    set_file_attributes(full_path, 0);
    report_if_failed(dos_delete(full_path), full_path, DiskAction::DELETE);
    return 1;
}

} // namespace

bool is_sound_catalogued_path(const char* dir_path, const char* name) {
    size_t length = std::strlen(dir_path);
    if (length == 0 || dir_path[0] != '\\' || dir_path[length - 1] != '\\') {
        return false;
    }
    std::string part;
    for (size_t i = 1; i < length; ++i) {
        if (dir_path[i] != '\\') {
            part += dir_path[i];
        } else if (!dos_is_valid_name(part, false)) {
            return false;
        } else {
            part.clear();
        }
    }
    return dos_is_valid_name(name, false);
}

void offer_marker_removal(const char* disk_id) {
    // A failure is reported; the catalogue entry is gone whatever became of the marker.
    run_disk_operation(
        [&] {
            if (ask_pair("Delete disk's ID: ", disk_id, " ?", ButtonPair::YES_NO) !=
                PairAnswer::FIRST) {
                return;
            }
            RememberedImageInDrive image(disk_id);
            if (ask_pair("Insert disk for drive ", current_drive_text().text, "",
                         ButtonPair::CONTINUE_CANCEL) != PairAnswer::FIRST) {
                return;
            }
            // The diskette may be known by its remembered image and carry no marker at all.
            char marker[MARKER_ID_SIZE] = "";
            if (right_diskette_inserted(disk_id) && find_disk_marker(marker) &&
                std::strcmp(marker, disk_id) == 0) {
                remove_disk_marker(disk_id);
            }
        },
        Busy::HIDDEN);
}

int16_t delete_file_from_diskette(const char* dir_path, const char* name, const char* disk_id) {
    int16_t deleted = 0;
    run_disk_operation([&] { deleted = delete_file_steps(dir_path, name, disk_id); }, Busy::HIDDEN);
    return deleted;
}

void measure_disk_again(const char* disk_id) {
    // A failure is reported; the disk keeps its record as it was, or stays out of the
    // catalogue when another program took it out meanwhile.
    run_shown_change(
        [&] {
            DiskRecord record{};
            {
                BusyIndicator busy;
                char comment[DISK_COMMENT_SIZE];
                previous_disk_comment(disk_id, comment);
                record = measure_disk_record(disk_id, comment);
            }
            // Answered before the record file is opened: a hang-up here changes nothing.
            ask_disk_comment(record);
            BusyIndicator busy;
            replace_disk_record(disk_id, record);
        },
        Busy::HIDDEN);
}
