/*
 * Holds the settings and the current drive, whose number and text are changed together by
 * set_current_drive.
 */
#include "config/settings.h"

#include "platform/dos_files.h"

Settings settings = DEFAULT_SETTINGS;
int16_t current_drive = 1;
char current_drive_text[3] = {'A', ':', 0};

void set_current_drive(int16_t drive) {
    current_drive = drive;
    // Drive 1 gives 65, 'A'; drive 2 gives 'B'.
    current_drive_text[0] = static_cast<char>(64 + drive);
    current_drive_text[1] = ':';
    current_drive_text[2] = 0;
}

void select_logical_drive() {
    dos_set_logical_drive_map(current_drive);
}
