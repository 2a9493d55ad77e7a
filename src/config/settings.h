// The user's preferences for the whole run, and the drive in use.
#pragma once

#include <cstdint>

struct Settings {
    int16_t mouse_active;
    int16_t show_about_at_start;
    int16_t screen_code_page;
    int16_t print_code_page;
    int16_t clock_active;
    int16_t mouse_h_resolution;
    int16_t mouse_v_resolution;
    int16_t default_drive;
    int16_t black_desktop;
    int16_t save_on_exit;
};

constexpr Settings DEFAULT_SETTINGS{1, 1, 0, 0, 1, 80, 40, 1, 0, 1};

extern Settings settings;
extern int16_t current_drive;
// The drive letter, a colon and a NUL, for example "A:".
extern char current_drive_text[3];

// Sets the current drive and its text.
void set_current_drive(int16_t drive);
// Names the current drive to the system before a diskette access.
void select_logical_drive();
