// The machine's removable drives and mouse, found at start-up, and the drive in use.
#pragma once

#include <cstdint>

constexpr int MAX_REMOVABLE_DRIVES = 15;

struct Equipment {
    int16_t removable_drives[MAX_REMOVABLE_DRIVES];
    int16_t removable_drive_count;
    bool mouse_present;
};

extern Equipment equipment;
extern int16_t current_drive;
// The drive letter, a colon and a NUL, for example "A:".
extern char current_drive_text[3];

bool is_removable_drive(int16_t drive);
// Sets the current drive and its text.
void set_current_drive(int16_t drive);
// Names the current drive to the system before a diskette access.
void select_logical_drive();
