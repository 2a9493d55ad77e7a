#include "frame/startup.h"

#include "catalog/catalogue_lock.h"
#include "catalog/data_paths.h"
#include "frame/error_handlers.h"
#include "frame/main_menu.h"
#include "frame/window_keys.h"
#include "maint/work_files.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/mouse.h"
#include "platform/terminal/video.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "startup/catalogue_wait.h"
#include "tui/clock_display.h"
#include "tui/disk_operation.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "tui/window_keys.h"

#include <cstdio>

namespace {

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

// The display mode as the program found it, given back at the end; the screen found is
// kept as the DOS screen.
struct StartDisplay {
    uint8_t video_mode = VIDEO_MODE_COLOUR;
    uint8_t video_page = 0;
    bool restore_needed = false;
};

// Takes the display over, noting in `start_display` what it found; 1 when the mode or page
// found must be given back at the end.
int16_t init_video(StartDisplay& start_display) {
    start_display.video_mode = static_cast<uint8_t>(video_get_mode());
    start_display.video_page = static_cast<uint8_t>(video_get_page());
    keep_dos_screen(save_screen());
    if (start_display.video_mode == VIDEO_MODE_MONO) {
        return 0;
    }
    video_set_mode(VIDEO_MODE_COLOUR);
    video_select_page(0);
    use_colour_palette();
    return (start_display.video_mode == VIDEO_MODE_COLOUR && start_display.video_page == 0) ? 0 : 1;
}

void restore_video(const StartDisplay& start_display) {
    video_select_page(start_display.video_page);
    video_set_mode(start_display.video_mode);
    video_select_page(start_display.video_page);
}

} // namespace

void load_settings() {
    if (read_settings_file(data_paths.config.c_str()) == SettingsRead::DESTROYED) {
        report_destroyed_settings();
    }
    check_loaded_settings();
    select_key_source();
}

int16_t detect_mouse() {
    if (!mouse_vector_installed()) {
        return 0;
    }
    return mouse_reset() == 0xFFFF ? 1 : 0;
}

void detect_removable_drives() {
    Equipment found = equipment;
    found.removable_drive_count = 0;
    for (int16_t drive = 1; drive <= MAX_REMOVABLE_DRIVES; ++drive) {
        int answer = dos_ioctl_removable(drive);
        if (answer == DOS_ERR_INVALID_DRIVE) {
            break;
        }
        if (answer != 0) {
            continue;
        }
        found.removable_drives[found.removable_drive_count++] = drive;
        // With one diskette drive, B: is only a second name for A:.
        if (drive == 2 && (bios_equipment_list() & 0xC0) == 0) {
            --found.removable_drive_count;
        }
    }
    set_equipment(found);
}

int run_program() {
    Equipment with_mouse = equipment;
    with_mouse.mouse_present = detect_mouse() != 0;
    set_equipment(with_mouse);
    detect_removable_drives();
    read_keys_from_keyboard();
    load_settings();
    video_set_code_page(settings.screen_code_page);
    change_setting(&Settings::show_about_at_start, true);
    StartDisplay start_display;
    start_display.restore_needed = init_video(start_display) != 0;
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
        restore_video(start_display);
    }
    restore_screen(take_dos_screen());
    video_flush();
    return 0;
}
