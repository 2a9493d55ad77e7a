/*
 * Gives each process-wide variable its single definition and the value it holds until some code
 * assigns it.
 */
#include "frame/program.h"

std::string program_dir;
std::string disks_path;
std::string files_path;
std::string progs_path;
std::string config_path;

int16_t removable_drives[MAX_REMOVABLE_DRIVES];
int16_t removable_drive_count = 0;
int16_t mouse_present = 0;
int16_t menu_count = 4;
int16_t is_monochrome = 0;
uint8_t start_video_mode = 3;
uint8_t start_video_page = 0;
int16_t restore_display_needed = 0;
uint8_t* saved_start_screen = nullptr;

// Static storage starts zeroed, so this begins as an empty string with room for 131 characters and
// the NUL.
char work_buffer[WORK_BUFFER_SIZE];
uint8_t* dialog_save_area = nullptr;
uint8_t* work_save_area = nullptr;

int16_t quit_requested = 0;
