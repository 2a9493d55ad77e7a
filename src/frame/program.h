// Process-wide state set up at start-up: paths, drives, the mouse, the display and the
// shared buffers.
#pragma once

#include <cstdint>

constexpr int PATH_TEXT_SIZE = 81;
constexpr int WORK_BUFFER_SIZE = 132;
constexpr uint32_t MIN_FREE_MEMORY = 40960;
constexpr int MAX_REMOVABLE_DRIVES = 15;

extern char program_dir[PATH_TEXT_SIZE];
extern char disks_path[PATH_TEXT_SIZE];
extern char files_path[PATH_TEXT_SIZE];
extern char progs_path[PATH_TEXT_SIZE];
extern char config_path[PATH_TEXT_SIZE];

extern int16_t removable_drives[MAX_REMOVABLE_DRIVES];
extern int16_t removable_drive_count;
extern int16_t mouse_present;
extern int16_t menu_count;
extern int16_t is_monochrome;
extern uint8_t start_video_mode;
extern uint8_t start_video_page;
extern int16_t restore_display_needed;
extern uint8_t* saved_start_screen;

extern char work_buffer[WORK_BUFFER_SIZE];
extern uint8_t* dialog_save_area;
extern uint8_t* work_save_area;

// Set by confirm_quit; every loop returns to the main menu, which then ends.
extern int16_t quit_requested;
