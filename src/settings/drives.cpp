#include "settings/drives.h"

#include "platform/disk/dos_files.h"

Equipment equipment{};
int16_t current_drive = 1;
char current_drive_text[3] = {'A', ':', 0};

bool is_removable_drive(int16_t drive) {
    for (int i = 0; i < equipment.removable_drive_count; ++i) {
        if (equipment.removable_drives[i] == drive) {
            return true;
        }
    }
    return false;
}

void set_current_drive(int16_t drive) {
    current_drive = drive;
    current_drive_text[0] = static_cast<char>('@' + drive);
    current_drive_text[1] = ':';
    current_drive_text[2] = 0;
}

void select_logical_drive() {
    dos_set_logical_drive_map(current_drive);
}
