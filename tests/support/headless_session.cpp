#include "support/headless_session.h"

#include "catalog/long_names.h"

#include "platform/terminal/cp437_utf8.h"

#include "browse/browse_commands.h"
#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "catalog/side_file.h"
#include "frame/error_handlers.h"
#include "frame/main_menu.h"
#include "frame/window_keys.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/drive/drive.h"
#include "platform/disk/folder/host_folder_names.h"
#include "platform/disk/image/medium_cache.h"
#include "platform/disk/image/packed_medium.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/disk/medium/drive_medium.h"
#include "platform/host/host_state.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"
#include "platform/terminal/video.h"
#include "progmenu/program_menu.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "settings/settings_state.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/text_ui.h"
#include "tui/window.h"
#include "tui/window_keys.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// SetUp stores pointers to these two buffers in save_areas, so they have static storage and
// outlive the fixture objects.
uint8_t dialog_area[800];
uint8_t work_area[800];

// Drive variables of an earlier test would hide this session's drives/ links.
void clear_drive_variables() {
    for (char letter = 'A'; letter <= 'O'; ++letter) {
        std::string name = std::string("TAMSOLIN_DRIVE_") + letter;
        unsetenv(name.c_str());
    }
}

// Files, searches, caches and overrides of an earlier test closed and forgotten: every drive
// is what this session's variables and links say, looked at afresh.
void reset_disk_platform() {
    reset_dos_files();
    reset_drive_files();
    reset_drive_searches();
    reset_drive_overrides();
    reset_medium_caches();
    reset_packed_media();
    reset_folder_listings();
}

// A row of cells as the terminal shows them, numbered and between bars so that blanks at
// its end show.
std::string picture_row(int row, const std::string& cells) {
    std::string picture = (row < 10 ? " " : "") + std::to_string(row) + " |";
    for (char cell : cells) {
        picture += screen_glyph(static_cast<uint8_t>(cell), CODE_PAGE_NONE);
    }
    return picture + "|\n";
}

} // namespace

void HeadlessSession::SetUp() {
    const char* tmpdir = std::getenv("TMPDIR");
    std::string pattern = std::string(tmpdir ? tmpdir : "/tmp") + "/tamsolin-test-XXXXXX";
    home = std::string(mkdtemp(pattern.data())) + "/";
    setenv("TAMSOLIN_HOME", home.c_str(), 1);
    clear_drive_variables();
    reset_disk_platform();
    forget_side_disks();
    host_state().reset();
    set_program_paths(home);
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        write_home_file(name, "");
    }
    video_open_headless();
    keyboard_state().reset();
    mouse_state().reset();
    clock_state().reset();
    headless_set_ticks(0);
    settings_state().reset();
    change_setting(&Settings::mouse_active, false);
    set_equipment({.removable_drives = {1}, .removable_drive_count = 1, .mouse_present = false});
    text_ui().reset();
    use_colour_palette();
    set_ui_attr(UiAttr::DESKTOP, 9);
    set_save_areas({dialog_area, work_area});
    install_disk_error_reporter(show_disk_error);
    install_window_key_handler(answer_window_key);
    select_key_source();
    reset_main_menu_state();
    reset_program_menu_state();
    reset_find_files_state();
}

void HeadlessSession::TearDown() {
    // A test that ran the whole program leaves its clock hooked; the next one starts clean.
    text_ui().reset();
    keyboard_state().reset();
    mouse_state().reset();
    clock_state().reset();
    host_state().reset();
    video_close_headless();
    unsetenv("TAMSOLIN_HOME");
    clear_drive_variables();
    reset_disk_platform();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

void HeadlessSession::close_about_at_start() {
    change_setting(&Settings::show_about_at_start, true);
    headless_push_pause();
    headless_push_key(KEY_ENTER);
}

std::string HeadlessSession::row_text(int row, int from, int count) {
    std::string text;
    // The bound of 80 cuts a range at the right edge, so the result can be shorter than count:
    // from 72 with count 20 gives 8 characters.
    for (int column = from; column < from + count && column < 80; ++column) {
        text += static_cast<char>(cell_char(column, row));
    }
    return text;
}

std::string HeadlessSession::row_picture(int row, int from, int count) {
    std::string picture;
    for (int column = from; column < from + count && column < 80; ++column) {
        picture += screen_glyph(cell_char(column, row), CODE_PAGE_NONE);
    }
    return picture;
}

void HeadlessSession::expect_screen(const std::vector<ScreenRow>& rows, const std::string& what,
                                    const char* file, int line) {
    std::vector<bool> differs(SCREEN_ROWS, false);
    std::string expected_picture;
    bool any = false;
    for (const ScreenRow& expected : rows) {
        std::string cells = expected.cells;
        if (cells.size() < SCREEN_COLS) {
            cells.resize(SCREEN_COLS, ' ');
        }
        bool same = row_text(expected.row) == cells;
        differs[expected.row] = !same;
        any = any || !same;
        expected_picture += (same ? "   " : " > ") + picture_row(expected.row, cells);
    }
    if (!any) {
        return;
    }
    std::string screen_picture;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        screen_picture += (differs[row] ? " > " : "   ") + picture_row(row, row_text(row));
    }
    ADD_FAILURE_AT(file, line) << what << (what.empty() ? "" : ": ")
                               << "the screen differs in the rows marked >\nexpected rows:\n"
                               << expected_picture << "the screen:\n"
                               << screen_picture;
}

void HeadlessSession::write_home_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(home + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void HeadlessSession::commit_scanned_files() const {
    std::string files = read_home_file("QM_FILES.DAT");
    for (size_t at = 0; at + FILE_RECORD_SIZE <= files.size(); at += FILE_RECORD_SIZE) {
        if (files[at] == RECORD_UNCOMMITTED && files[at + 1] == 0) {
            files[at] = RECORD_IN_USE;
        }
    }
    write_home_file("QM_FILES.DAT", files);
    retag_side_entries(
        VOLUMES_SIDE, [](const SideEntryView& entry) { return entry.kind == VOLUME_PENDING_KIND; },
        VOLUME_KIND);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string HeadlessSession::read_home_file(const std::string& name) const {
    std::ifstream in(home + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
