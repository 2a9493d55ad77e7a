// A drive given up in the middle of a command ends that command alone, and the screen
// comes back cell for cell: the lists it was asked from, then the menu.
#include "browse/browse_session.h"
#include "frame/error_handlers.h"
#include "frame/main_menu.h"
#include "platform/disk_error.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "support/key_script.h"
#include "tui/quit_request.h"
#include "tui/screen_snapshot.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

struct AbandonScreen : BrowseSession {
    DosHandlerSet saved_handlers{};
    std::map<std::string, ScreenBytes> shots;

    void SetUp() override {
        BrowseSession::SetUp();
        saved_handlers = dos_get_handlers();
        dos_set_handlers({nullptr, break_handler, critical_error_handler});
        settings.show_about_at_start = 0;
        settings.save_on_exit = 0;
        settings.clock_active = 0;
        reset_main_menu_state();
        refresh_menu_values();
        add_disk("0001", 1440, 362496, "Tools");
        add_disk("0002", 720, 1024, "Games");
        add_file("README.TXT", "0001", 28, dos_date(1991, 4, 9), "");
        add_file("NOTES.DOC", "0001", 30, dos_date(1991, 4, 9), "");
    }
    void TearDown() override {
        dos_set_handlers(saved_handlers);
        BrowseSession::TearDown();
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
        scan(SCAN_F10);
        key('y');
    }
    // Types a list file name over the offered one and gives up the drive.
    static void export_to_missing_drive(const char* name) {
        scan(SCAN_F7);
        keys(name);
        key(13);
        expect_dialog("Drive A: is not ready !", 'c');
    }
};

TEST_F(AbandonScreen, AGivenUpListFileLeavesTheListsAsTheyWereAndTheyStillWork) {
    shot("menu");
    key('l');
    shot("disk list");
    export_to_missing_drive("A:\\DISKS.LST");
    shot("disk list after");
    key(13);
    shot("file list");
    export_to_missing_drive("A:\\DISK0001.LST");
    shot("file list after");
    scan(SCAN_DOWN);
    then([] { EXPECT_EQ(highlighted_row(10), 1) << "Down still moves in the file list"; });
    key(27);
    shot("disk list back");
    scan(SCAN_DOWN);
    then([] { EXPECT_EQ(highlighted_row(7), 1) << "Down still moves in the disk list"; });
    key(27);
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
    constexpr int SHOT = -1; // the menu as it will be shown again once the command ends
    struct Case {
        const char* command;
        std::vector<int> before_error; // keys typed from the menu up to the device error
    };
    const Case cases[] = {
        {"Check disk", {ext(SCAN_DOWN), ext(SCAN_DOWN), ext(SCAN_DOWN), SHOT, 13, 13}},
        {"New disk", {ext(SCAN_LEFT), ext(SCAN_DOWN), SHOT, 13, 'A', 'B', 13, 13}},
    };
    for (const Case& c : cases) {
        reset_main_menu_state();
        clear_quit_request();
        shots.clear();
        for (int k : c.before_error) {
            if (k == SHOT) {
                shot("menu");
            } else {
                key(k);
            }
        }
        expect_dialog("Drive A: is not ready !", 'c');
        shot("menu after");
        quit();
        run_main_menu();
        EXPECT_EQ(keys_left(), 0) << c.command;
        EXPECT_EQ(changes("menu", "menu after"), "") << c.command;
        EXPECT_EQ(dos_open_file_count(), 0) << c.command;
    }
}

// A command whose failure escapes every recovery point of its own still ends at the menu's
// guard, and each window it unwinds through gives back the cells under it.
TEST_F(AbandonScreen, AnAbandonThatEscapesToTheMenuPutsBackBothListWindows) {
    shot("menu");
    key('l');
    key(13);
    then([] { abandon_disk_operation(); });
    shot("menu after");
    quit();
    run_main_menu();
    EXPECT_EQ(keys_left(), 0);
    EXPECT_EQ(changes("menu", "menu after"), "");
}

} // namespace
