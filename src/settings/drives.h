// The machine's removable drives and mouse, found at start-up, and the drive in use.
#pragma once

#include <cstdint>

constexpr int MAX_REMOVABLE_DRIVES = 15;

struct Equipment {
    int16_t removable_drives[MAX_REMOVABLE_DRIVES];
    int16_t removable_drive_count;
    bool mouse_present;
};

// What start-up found; set_equipment changes it.
extern const Equipment& equipment;
void set_equipment(const Equipment& found);
// The drive in use, 1 for A:; set_current_drive changes it.
extern const int16_t& current_drive;

// The drive letter, a colon and a NUL, for example "A:".
constexpr int DRIVE_TEXT_SIZE = 3;
struct DriveText {
    char text[DRIVE_TEXT_SIZE];
};
DriveText current_drive_text();

bool is_removable_drive(int16_t drive);
void set_current_drive(int16_t drive);
// Names the current drive to the system before a diskette access.
void select_logical_drive();
