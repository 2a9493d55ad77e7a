#include "frame/startup.h"

#include "catalog/catalogue_lock.h"
#include "catalog/change_journal.h"
#include "catalog/data_paths.h"
#include "config/settings_file.h"
#include "frame/catalogue_wait.h"
#include "frame/error_handlers.h"
#include "frame/main_menu.h"
#include "frame/window_keys.h"
#include "maint/work_files.h"
#include "platform/disk/disk_error.h"
#include "platform/disk/dos_files.h"
#include "platform/host/program_folder.h"
#include "platform/host/system.h"
#include "platform/terminal/mouse.h"
#include "platform/terminal/video.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "tui/clock_display.h"
#include "tui/disk_operation.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "tui/window_keys.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t MIN_FREE_MEMORY = 40960;

// The display mode as the program found it, given back at the end; the screen found is
// kept in dos_screen.
struct StartDisplay {
    uint8_t video_mode = VIDEO_MODE_COLOUR;
    uint8_t video_page = 0;
    bool restore_needed = false;
};
StartDisplay start_display;

// The folder of the database files; an installed copy makes the user's own on a first start.
std::string choose_program_dir(std::FILE* report) {
    ProgramFolder folder = locate_program_folder(DISKS_FILE_NAME);
    std::string failure;
    if (folder.per_user &&
        !create_first_start_files(folder.path, {DISKS_FILE_NAME, FILES_FILE_NAME, PROGS_FILE_NAME},
                                  failure)) {
        std::fprintf(report, "Cannot create %s\n", failure.c_str());
    }
    return folder.path;
}

// A database file must be a plain file that may be written: a pipe would block the first
// open, a device would read without end or swallow the records.
bool is_usable_database_file(const char* path) {
    return host_is_regular_file(path) && dos_access_write(path);
}

// The settings file need not be there; when it is, it must be a plain file.
bool is_usable_settings_file(const char* path) {
    return !host_entry_exists(path) || host_is_regular_file(path);
}

// A kill or a failure in the middle of replacing a disk's entry is mended before anything
// reads the catalogue.
// A journal that can be neither completed nor taken back is moved aside, so that the
// catalogue stays usable; what it leaves behind goes with the next Optimize.
bool settle_catalogue(std::FILE* report) {
    try {
        settle_unfinished_change([](const char*) {});
    } catch (const DiskOperationAbandoned&) {
        try {
            std::string aside = set_journal_aside();
            std::fprintf(report,
                         "The unfinished change in %s cannot be completed; it is kept as %s\n",
                         data_paths.journal.c_str(), aside.c_str());
        } catch (const DiskOperationAbandoned&) {
            std::fprintf(report, "Cannot complete the unfinished change in %s\n",
                         data_paths.journal.c_str());
            return false;
        }
    }
    return true;
}

// Every program holds the catalogue open for its whole run; a start waits for an Optimize
// of another program.
bool open_shared_catalogue(std::FILE* report) {
    try {
        if (video_terminal_active()) {
            set_catalogue_wait_hook(show_catalogue_wait_on_screen);
        } else {
            set_catalogue_wait_hook(tell_catalogue_wait_on_standard_error);
        }
        open_catalogue();
    } catch (const DiskOperationAbandoned&) {
        std::fprintf(report, "Cannot open %s%s\n", data_paths.program_dir.c_str(), LOCK_FILE_NAME);
        return false;
    } catch (const CatalogueBusy& busy) {
        std::fprintf(report,
                     "The catalogue is being optimized by another Tamsolin (process %d) !\n",
                     busy.holder_pid);
        return false;
    }
    return true;
}

void report_destroyed_settings() {
    const char* text = "The configuration file is destroyed. Hit Esc.";
    if (video_terminal_active()) {
        // The terminal shows our cells from now on, so the line goes onto the screen.
        set_window(0, 0, 79, 24);
        goto_xy(0, 0);
        put_text(text, 0x07);
    } else {
        std::puts(text);
        std::fflush(stdout);
    }
    while (read_key() != KEY_ESC) {
    }
}

} // namespace

int check_environment(std::FILE* report) {
    DosVersion version = dos_version();
    if (version.major < 3 || (version.major == 3 && version.minor < 30)) {
        std::fputs("MS/PC DOS version 3.30 or higher required\n", report);
        return 3;
    }
    if (free_memory() < MIN_FREE_MEMORY) {
        std::fputs("Not enough memory !\n\n", report);
        return 2;
    }
    save_areas.dialog = static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE));
    save_areas.work = static_cast<uint8_t*>(mem_alloc(SAVE_AREA_SIZE));
    if (!save_areas.dialog || !save_areas.work) {
        std::fputs("Not enough memory !\n\n", report);
        return 2;
    }
    set_program_paths(choose_program_dir(report));
    bool missing = false;
    for (const std::string* path : {&data_paths.disks, &data_paths.files, &data_paths.progs}) {
        // Written whole: a long folder must not be cut to the scratch text's size.
        if (!is_usable_database_file(path->c_str())) {
            std::fprintf(report, "Cannot find %s\n", path->c_str());
            missing = true;
        }
    }
    if (!is_usable_settings_file(data_paths.config.c_str())) {
        std::fprintf(report, "Cannot find %s\n", data_paths.config.c_str());
        missing = true;
    }
    bool settled = !missing && open_shared_catalogue(report) && settle_catalogue(report);
    std::fflush(report);
    return settled ? 0 : 1;
}

void load_settings() {
    if (read_settings_file() == SettingsRead::destroyed) {
        report_destroyed_settings();
    }
    check_loaded_settings();
}

int16_t detect_mouse() {
    if (!mouse_vector_installed()) {
        return 0;
    }
    return mouse_reset() == 0xFFFF ? 1 : 0;
}

void detect_removable_drives() {
    equipment.removable_drive_count = 0;
    for (int16_t drive = 1; drive <= MAX_REMOVABLE_DRIVES; ++drive) {
        int answer = dos_ioctl_removable(drive);
        if (answer == DOS_ERR_INVALID_DRIVE) {
            break;
        }
        if (answer != 0) {
            continue;
        }
        equipment.removable_drives[equipment.removable_drive_count++] = drive;
        // With one diskette drive, B: is only a second name for A:.
        if (drive == 2 && (bios_equipment_list() & 0xC0) == 0) {
            --equipment.removable_drive_count;
        }
    }
}

int16_t init_video() {
    start_display.video_mode = static_cast<uint8_t>(video_get_mode());
    start_display.video_page = static_cast<uint8_t>(video_get_page());
    dos_screen.saved = save_screen();
    if (start_display.video_mode == VIDEO_MODE_MONO) {
        return 0;
    }
    video_set_mode(VIDEO_MODE_COLOUR);
    video_select_page(0);
    use_colour_palette();
    return (start_display.video_mode == VIDEO_MODE_COLOUR && start_display.video_page == 0) ? 0 : 1;
}

void restore_video() {
    video_select_page(start_display.video_page);
    video_set_mode(start_display.video_mode);
    video_select_page(start_display.video_page);
}

int run_program() {
    equipment.mouse_present = detect_mouse();
    detect_removable_drives();
    read_keys_from_keyboard();
    load_settings();
    video_set_code_page(settings.screen_code_page);
    change_setting(&Settings::show_about_at_start, 1);
    start_display.restore_needed = init_video() != 0;
    install_disk_error_reporter(show_disk_error);
    install_window_key_handler(answer_window_key);
    set_catalogue_wait_hook(show_catalogue_wait_on_screen);
    // A failure is told; the work files then wait for the next start or Optimize.
    run_disk_operation([] { sweep_left_work_files(data_paths.program_dir.c_str()); });
    DosHandlerSet found = dos_get_handlers();
    dos_set_handlers({nullptr, break_handler, critical_error_handler});
    keep_dos_handlers(found, dos_get_handlers());
    refresh_menu_values();
    install_clock();
    run_main_menu();
    remove_clock();
    if (start_display.restore_needed) {
        restore_video();
    }
    restore_screen(dos_screen.saved);
    dos_screen.saved = nullptr;
    video_flush();
    return 0;
}
