// Process-wide state set up at start-up: paths, drives, the mouse, the display and the
// shared buffers.
#pragma once

#include <cstdint>
#include <string>

constexpr int WORK_BUFFER_SIZE = 132;
constexpr uint32_t MIN_FREE_MEMORY = 40960;
constexpr int MAX_REMOVABLE_DRIVES = 15;

// Host paths, of any length the system allows; program_dir ends with '/'.
extern std::string program_dir;
extern std::string disks_path;
extern std::string files_path;
extern std::string progs_path;
extern std::string config_path;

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
