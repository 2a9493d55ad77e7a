#include "support/headless_session.h"

#include "config/settings.h"
#include "frame/program.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "tui/input.h"
#include "tui/screen.h"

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

void set_path(char* target, const std::string& text) {
    std::strncpy(target, text.c_str(), PATH_TEXT_SIZE - 1);
    target[PATH_TEXT_SIZE - 1] = 0;
}

} // namespace

void HeadlessSession::SetUp() {
    char pattern[] = "/tmp/tamsolin-test-XXXXXX";
    home = std::string(mkdtemp(pattern)) + "/";
    setenv("TAMSOLIN_HOME", home.c_str(), 1);
    clear_drive_variables();
    set_path(program_dir, home);
    set_path(disks_path, home + "QM_DISKS.DAT");
    set_path(files_path, home + "QM_FILES.DAT");
    set_path(progs_path, home + "QM_PROGS.DAT");
    set_path(config_path, home + "QM_CNFG.CFG");
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        write_home_file(name, "");
    }
    video_open_headless();
    headless_clear_keys();
    headless_set_ticks(0);
    settings = DEFAULT_SETTINGS;
    settings.mouse_active = 0;
    set_current_drive(1);
    std::memcpy(ui_attr, UI_ATTR_COLOUR, sizeof UI_ATTR_COLOUR);
    ui_attr[UI_ATTR_DESKTOP] = 9;
    dialog_save_area = dialog_area;
    work_save_area = work_area;
    quit_requested = 0;
    mouse_present = 0;
    menu_count = 4;
    removable_drives[0] = 1;
    removable_drive_count = 1;
    set_window(0, 0, 79, 24);
    goto_xy(0, 0);
    select_key_source();
}

void HeadlessSession::TearDown() {
    headless_clear_keys();
    video_close_headless();
    unsetenv("TAMSOLIN_HOME");
    clear_drive_variables();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

void HeadlessSession::close_about_at_start() {
    settings.show_about_at_start = 1;
    headless_push_pause();
    headless_push_char(13);
}

std::string HeadlessSession::row_text(int row, int from, int count) {
    std::string text;
    for (int column = from; column < from + count && column < 80; ++column) {
        text += static_cast<char>(cell_char(column, row));
    }
    return text;
}

void HeadlessSession::write_home_file(const std::string& name, const std::string& bytes) const {
    std::ofstream out(home + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string HeadlessSession::read_home_file(const std::string& name) const {
    std::ifstream in(home + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
