// A drive given up in the middle of a command ends that command alone, and the screen
// comes back cell for cell: the lists it was asked from, then the menu.
#include "browse/browse_session.h"
#include "frame/error_handlers.h"
#include "frame/main_menu.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/system.h"
#include "platform/terminal/keyboard.h"
#include "settings/settings.h"
#include "support/key_script.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/screen_snapshot.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct AbandonScreen : BrowseSession {
    std::map<std::string, ScreenBytes> shots;

    void SetUp() override {
        BrowseSession::SetUp();
        dos_set_handlers({nullptr, break_handler, critical_error_handler});
        change_setting(&Settings::show_about_at_start, false);
        change_setting(&Settings::save_on_exit, false);
        change_setting(&Settings::clock_active, false);
        reset_main_menu_state();
        refresh_menu_values();
        add_disk("0001", 1440, 362496, "Tools");
        add_disk("0002", 720, 1024, "Games");
        add_file("README.TXT", "0001", 28, dos_date(1991, 4, 9), "");
        add_file("NOTES.DOC", "0001", 30, dos_date(1991, 4, 9), "");
    }

    // Takes the screen under `name` when the program next waits for a key.
    void shot(const std::string& name) {
        then([this, name] { shots[name] = screen_bytes(); });
    }
    // Where two shots differ, as "column,row" cells.
    std::string changes(const std::string& before, const std::string& after) {
        if (!shots.count(before) || !shots.count(after)) {
            return "missing shot " + before + " or " + after;
        }
        std::string cells = changes_outside_rows(shots[before], shots[after], -1, -1);
        constexpr size_t SHOWN = 60; // the first cells tell enough
        return cells.size() > SHOWN ? cells.substr(0, SHOWN) + "..." : cells;
    }
    static void quit() {
        key(KEY_F10);
        key(char_key('y'));
    }
    // Types a list file name over the offered one and gives up the drive.
    static void export_to_missing_drive(const char* name) {
        key(KEY_F7);
        keys(name);
        key(KEY_ENTER);
        expect_dialog("Drive A: is not ready !", char_key('c'));
    }
};

TEST_F(AbandonScreen, AGivenUpListFileLeavesTheListsAsTheyWereAndTheyStillWork) {
    shot("menu");
    key(char_key('l'));
    shot("disk list");
    export_to_missing_drive("A:\\DISKS.LST");
    shot("disk list after");
    key(KEY_ENTER);
    shot("file list");
    export_to_missing_drive("A:\\DISK0001.LST");
    shot("file list after");
    key(KEY_DOWN);
    then([] {
        EXPECT_EQ(highlighted_row(ui_attr(UiAttr::FILE_LIST_CURSOR)), 1)
            << "Down still moves in the file list";
    });
    key(KEY_ESC);
    shot("disk list back");
    key(KEY_DOWN);
    then([] {
        EXPECT_EQ(highlighted_row(ui_attr(UiAttr::DISK_LIST_CURSOR)), 1)
            << "Down still moves in the disk list";
    });
    key(KEY_ESC);
    shot("menu after");
    quit();
    run_main_menu();

    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(changes("disk list", "disk list after"), "");
    EXPECT_EQ(changes("file list", "file list after"), "");
    EXPECT_EQ(changes("disk list", "disk list back"), "");
    EXPECT_EQ(changes("menu", "menu after"), "");
    EXPECT_EQ(dos_open_file_count(), 0);
    EXPECT_FALSE(std::filesystem::exists(home + "drives"));
}

TEST_F(AbandonScreen, EveryDiskCommandGivenUpBringsTheMenuBackCellForCell) {
    struct Case {
        const char* command;
        std::vector<Key> to_item;      // keys typed from the menu up to the command's item
        std::vector<Key> before_error; // and from there up to the device error
    };
    const Case cases[] = {
        {"Check disk", {KEY_DOWN, KEY_DOWN, KEY_DOWN}, {KEY_ENTER, KEY_ENTER}},
        {"New disk",
         {KEY_LEFT, KEY_DOWN},
         {KEY_ENTER, char_key('A'), char_key('B'), KEY_ENTER, KEY_ENTER}},
    };
    for (const Case& c : cases) {
        reset_main_menu_state();
        clear_quit_request();
        shots.clear();
        for (Key k : c.to_item) {
            key(k);
        }
        shot("menu"); // the menu as it will be shown again once the command ends
        for (Key k : c.before_error) {
            key(k);
        }
        expect_dialog("Drive A: is not ready !", char_key('c'));
        shot("menu after");
        quit();
        run_main_menu();
        EXPECT_EQ(keys_left(), 0) << c.command;
        EXPECT_EQ(changes("menu", "menu after"), "") << c.command;
        EXPECT_EQ(dos_open_file_count(), 0) << c.command;
    }
}

// A command whose failure escapes every disk operation of its own still ends at the menu's
// guard, and each window it unwinds through gives back the cells under it.
TEST_F(AbandonScreen, AnAbandonThatEscapesToTheMenuPutsBackBothListWindows) {
    shot("menu");
    key(char_key('l'));
    key(KEY_ENTER);
    then([] { abandon_disk_operation(); });
    shot("menu after");
    quit();
    run_main_menu();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(changes("menu", "menu after"), "");
}

} // namespace
