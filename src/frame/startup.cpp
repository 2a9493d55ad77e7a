#include "frame/startup.h"

#include "config/settings.h"
#include "config/settings_file.h"
#include "frame/disk_error.h"
#include "frame/main_menu.h"
#include "frame/program.h"
#include "platform/dos_files.h"
#include "platform/mouse.h"
#include "platform/program_folder.h"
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

constexpr const char* DISKS_FILE_NAME = "QM_DISKS.DAT";
constexpr const char* FILES_FILE_NAME = "QM_FILES.DAT";
constexpr const char* PROGS_FILE_NAME = "QM_PROGS.DAT";
constexpr const char* CONFIG_FILE_NAME = "QM_CNFG.CFG";

// The folder of the database files; an installed copy makes the user's own on a first start.
std::string choose_program_dir() {
    ProgramFolder folder = locate_program_folder(DISKS_FILE_NAME);
    std::string failure;
    if (folder.per_user &&
        !create_first_start_files(folder.path, {DISKS_FILE_NAME, FILES_FILE_NAME, PROGS_FILE_NAME},
                                  failure)) {
        std::printf("Cannot create %s\n", failure.c_str());
    }
    return folder.path;
}

} // namespace

void set_program_paths(const std::string& dir) {
    program_dir = dir;
    disks_path = dir + DISKS_FILE_NAME;
    files_path = dir + FILES_FILE_NAME;
    progs_path = dir + PROGS_FILE_NAME;
    config_path = dir + CONFIG_FILE_NAME;
    set_drive_map_folder(dir);
}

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
    set_program_paths(choose_program_dir());
    bool missing = false;
    for (const std::string* path : {&disks_path, &files_path, &progs_path}) {
        // Written whole: a long folder must not be cut to the scratch text's size.
        if (!dos_access_write(path->c_str())) {
            std::printf("Cannot find %s\n", path->c_str());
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
