#include "settings/drives.h"

#include "platform/disk/dos/dos_files.h"

Equipment equipment{};
namespace {

int16_t drive_in_use = 1;

} // namespace

const int16_t& current_drive = drive_in_use;

bool is_removable_drive(int16_t drive) {
    for (int i = 0; i < equipment.removable_drive_count; ++i) {
        if (equipment.removable_drives[i] == drive) {
            return true;
        }
    }
    return false;
}

DriveText current_drive_text() {
    return {{static_cast<char>('@' + drive_in_use), ':', 0}};
}

void set_current_drive(int16_t drive) {
    drive_in_use = drive;
}

void select_logical_drive() {
    dos_set_logical_drive_map(current_drive);
}
