#include "support/headless_session.h"

#include "platform/terminal/cp437_utf8.h"

#include "catalog/data_paths.h"
#include "catalog/records.h"
#include "frame/error_handlers.h"
#include "frame/window_keys.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/host_state.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"
#include "platform/terminal/video.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "tui/clock_display.h"
#include "tui/input.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "tui/window_keys.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

uint8_t dialog_area[800];
uint8_t work_area[800];

// Drive variables of an earlier test would hide this session's drives/ links.
void clear_drive_variables() {
    for (char letter = 'A'; letter <= 'O'; ++letter) {
        std::string name = std::string("TAMSOLIN_DRIVE_") + letter;
        unsetenv(name.c_str());
    }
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
    char pattern[] = "/tmp/tamsolin-test-XXXXXX";
    home = std::string(mkdtemp(pattern)) + "/";
    setenv("TAMSOLIN_HOME", home.c_str(), 1);
    clear_drive_variables();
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
    replace_settings(DEFAULT_SETTINGS);
    change_setting(&Settings::mouse_active, false);
    set_current_drive(1);
    use_colour_palette();
    set_ui_attr(UiAttr::DESKTOP, 9);
    save_areas.dialog = dialog_area;
    save_areas.work = work_area;
    clear_quit_request();
    equipment.mouse_present = 0;
    install_disk_error_reporter(show_disk_error);
    install_window_key_handler(answer_window_key);
    equipment.removable_drives[0] = 1;
    equipment.removable_drive_count = 1;
    set_window(0, 0, 79, 24);
    goto_xy(0, 0);
    select_key_source();
}

void HeadlessSession::TearDown() {
    // A test that ran the whole program leaves its clock hooked; the next one starts clean.
    change_setting(&Settings::clock_active, true);
    remove_clock();
    keyboard_state().reset();
    mouse_state().reset();
    clock_state().reset();
    host_state().reset();
    video_close_headless();
    unsetenv("TAMSOLIN_HOME");
    clear_drive_variables();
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
}

std::string HeadlessSession::read_home_file(const std::string& name) const {
    std::ifstream in(home + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
