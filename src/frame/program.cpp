#include "frame/program.h"

char program_dir[PATH_TEXT_SIZE];
char disks_path[PATH_TEXT_SIZE];
char files_path[PATH_TEXT_SIZE];
char progs_path[PATH_TEXT_SIZE];
char config_path[PATH_TEXT_SIZE];

int16_t removable_drives[MAX_REMOVABLE_DRIVES];
int16_t removable_drive_count = 0;
int16_t mouse_present = 0;
int16_t menu_count = 4;
int16_t is_monochrome = 0;
uint8_t start_video_mode = 3;
uint8_t start_video_page = 0;
int16_t restore_display_needed = 0;
uint8_t* saved_start_screen = nullptr;

char work_buffer[WORK_BUFFER_SIZE];
uint8_t* dialog_save_area = nullptr;
uint8_t* work_save_area = nullptr;

int16_t quit_requested = 0;
