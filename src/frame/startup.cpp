#include "frame/startup.h"

#include "config/settings.h"
#include "config/settings_file.h"
#include "frame/disk_error.h"
#include "frame/main_menu.h"
#include "frame/program.h"
#include "platform/dos_files.h"
#include "platform/mouse.h"
#include "platform/system.h"
#include "platform/video.h"
#include "tui/clock_display.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool build_path(char* target, const char* name) {
    std::string path = std::string(program_dir) + name;
    if (path.size() >= PATH_TEXT_SIZE) {
        return false;
    }
    std::strcpy(target, path.c_str());
    return true;
}

// A database file must be a plain file that may be written: a pipe would block the first
// open, a device would read without end or swallow the records.
bool is_usable_database_file(const char* path) {
    return host_is_regular_file(path) && dos_access_write(path);
}

} // namespace

int check_environment() {
    DosVersion version = dos_version();
    if (version.major < 3 || (version.major == 3 && version.minor < 30)) {
        std::puts("MS/PC DOS version 3.30 or higher required");
        return 3;
    }
    if (free_memory() < MIN_FREE_MEMORY) {
        std::puts("Not enough memory !");
        std::puts("");
        return 2;
    }
    dialog_save_area = static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE));
    work_save_area = static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE));
    if (!dialog_save_area || !work_save_area) {
        std::puts("Not enough memory !");
        std::puts("");
        return 2;
    }
    std::string dir = host_program_dir();
    if (dir.size() >= PATH_TEXT_SIZE - 12) {
        // The path texts hold 80 characters; a longer folder cannot hold the files.
        std::printf("Cannot find %sQM_DISKS.DAT\n", dir.c_str());
        return 1;
    }
    std::strcpy(program_dir, dir.c_str());
    build_path(disks_path, "QM_DISKS.DAT");
    build_path(files_path, "QM_FILES.DAT");
    build_path(progs_path, "QM_PROGS.DAT");
    build_path(config_path, "QM_CNFG.CFG");
    bool missing = false;
    for (const char* path : {disks_path, files_path, progs_path}) {
        if (!is_usable_database_file(path)) {
            std::snprintf(work_buffer, WORK_BUFFER_SIZE, "Cannot find %s", path);
            std::puts(work_buffer);
            missing = true;
        }
    }
    std::fflush(stdout);
    return missing ? 1 : 0;
}

int16_t detect_mouse() {
    if (!mouse_vector_installed()) {
        return 0;
    }
    return mouse_reset() == 0xFFFF ? 1 : 0;
}

void detect_removable_drives() {
    removable_drive_count = 0;
    for (int16_t drive = 1; drive <= MAX_REMOVABLE_DRIVES; ++drive) {
        int answer = dos_ioctl_removable(drive);
        if (answer == DOS_ERR_INVALID_DRIVE) {
            break;
        }
        if (answer != 0) {
            continue;
        }
        removable_drives[removable_drive_count++] = drive;
        // With one diskette drive, B: is only a second name for A:.
        if (drive == 2 && (bios_equipment_list() & 0xC0) == 0) {
            --removable_drive_count;
        }
    }
}

int16_t init_video() {
    start_video_mode = static_cast<uint8_t>(video_get_mode());
    start_video_page = static_cast<uint8_t>(video_get_page());
    if (start_video_mode == VIDEO_MODE_MONO) {
        is_monochrome = 1;
        saved_start_screen = save_screen();
        return 0;
    }
    is_monochrome = 0;
    saved_start_screen = save_screen();
    video_set_mode(VIDEO_MODE_COLOUR);
    video_select_page(0);
    std::memcpy(ui_attr, UI_ATTR_COLOUR, sizeof UI_ATTR_COLOUR);
    return (start_video_mode == VIDEO_MODE_COLOUR && start_video_page == 0) ? 0 : 1;
}

void restore_video() {
    video_select_page(start_video_page);
    video_set_mode(start_video_mode);
    video_select_page(start_video_page);
}

int run_program() {
    mouse_present = detect_mouse();
    menu_count = static_cast<int16_t>(mouse_present ? 5 : 4);
    detect_removable_drives();
    key_source = read_key_keyboard;
    load_settings();
    video_set_code_page(settings.screen_code_page);
    settings.show_about_at_start = 1;
    restore_display_needed = init_video();
    system_handlers = dos_get_handlers();
    dos_set_handlers({nullptr, break_handler, critical_error_handler});
    program_handlers = dos_get_handlers();
    refresh_menu_values();
    install_clock();
    run_main_menu();
    remove_clock();
    if (restore_display_needed) {
        restore_video();
    }
    restore_screen(saved_start_screen);
    saved_start_screen = nullptr;
    video_flush();
    return 0;
}
