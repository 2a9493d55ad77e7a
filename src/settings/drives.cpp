#include "settings/drives.h"

#include "platform/disk/dos/dos_files.h"
#include "settings/settings_state.h"

void set_equipment(const Equipment& found) {
    settings_state().equipment = found;
}

bool is_removable_drive(int16_t drive) {
    for (int i = 0; i < equipment.removable_drive_count; ++i) {
        if (equipment.removable_drives[i] == drive) {
            return true;
        }
    }
    return false;
}

DriveText current_drive_text() {
    return {{static_cast<char>('@' + current_drive), ':', 0}};
}

void set_current_drive(int16_t drive) {
    settings_state().current_drive = drive;
}

void select_logical_drive() {
    dos_set_logical_drive_map(current_drive);
}
