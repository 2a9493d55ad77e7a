#include "catalog/data_paths.h"
#include "frame/main_menu.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "support/headless_session.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <filesystem>
#include <string>

namespace {

struct MainMenu : HeadlessSession {
    void SetUp() override {
        HeadlessSession::SetUp();
        change_setting(&Settings::save_on_exit, false);
        close_about_at_start();
        reset_main_menu_state();
        refresh_menu_values();
    }
    // Records what the screen shows when the next key is read.
    void snapshot(std::string& row, int y, int from = 0, int count = 80) {
        headless_push_action([&row, y, from, count] { row = row_picture(y, from, count); });
    }
    void quit() {
        headless_push_key(KEY_F10);
        headless_push_char('y');
    }
};

TEST_F(MainMenu, StartsOnOptionsListWithItsHelpAndTheBottomBar) {
    std::string help;
    std::string drive;
    std::string hints;
    std::string status;
    std::string item;
    uint8_t item_attr = 0;
    headless_push_action([&item_attr] { item_attr = cell_attr(28, 2); });
    snapshot(help, 24);
    snapshot(drive, 23, 0, 11);
    snapshot(hints, 23, 20, 31);
    snapshot(status, 23, 72, 7);
    snapshot(item, 2, 28, 17);
    quit();
    run_main_menu();
    // Only the 41 characters of the help text are compared, not the blanks that fill the row.
    EXPECT_EQ(help.substr(0, 41), "Show the list of all registered diskettes");
    EXPECT_EQ(drive, "Drive A:  │");
    EXPECT_EQ(hints, "         F3 Execute    F10 Quit");
    EXPECT_EQ(status, "◄READY►");
    EXPECT_EQ(item, " List            ");
    EXPECT_EQ(item_attr, 0x0F) << "List is highlighted";
    EXPECT_TRUE(quit_requested());
}

TEST_F(MainMenu, QuittingSavesTheSettingsOnlyWhenAsked) {
    const std::string config = home + "QM_CNFG.CFG";
    for (bool save_on_exit : {true, false}) {
        std::filesystem::remove(config);
        reset_main_menu_state();
        headless_clear_keys(); // every run opens the About box again
        close_about_at_start();
        clear_quit_request();
        change_setting(&Settings::save_on_exit, save_on_exit);
        headless_push_key(KEY_F10);
        headless_push_char('n'); // a No leaves the program running and nothing saved
        std::string status_after_no;
        headless_push_action([&] {
            status_after_no = row_text(23, 72, 7);
            EXPECT_FALSE(std::filesystem::exists(config));
        });
        quit();
        run_main_menu();
        EXPECT_EQ(status_after_no, "\x11READY\x10");
        EXPECT_EQ(std::filesystem::exists(config), save_on_exit) << save_on_exit;
        if (save_on_exit) {
            EXPECT_EQ(read_home_file("QM_CNFG.CFG").size(), 32u);
        }
    }
}

TEST_F(MainMenu, ArrowsSkipSeparatorsAndWrapOnlyWithoutTheMouse) {
    struct Case {
        bool mouse;
        int menu;
        int item;
        Key key;
        int expected_menu;
        int expected_item;
    };
    const Case cases[] = {
        {false, 0, 3, KEY_DOWN, 0, 5}, // About -> Quit over the separator
        {false, 0, 5, KEY_UP, 0, 3},   // Quit -> About
        {false, 0, 0, KEY_UP, 0, 5},   // wraps to the last item
        {true, 0, 0, KEY_UP, 0, 0},    // no wrap with the mouse
        {true, 0, 5, KEY_DOWN, 0, 5},
        {false, 3, 0, KEY_RIGHT, 0, 0}, // four menus: Config wraps to System
        {true, 0, 0, KEY_LEFT, 0, 0},
        {false, 0, 0, KEY_LEFT, 3, 0},
    };
    for (const Case& c : cases) {
        reset_main_menu_state();
        headless_clear_keys(); // every run opens the About box again
        close_about_at_start();
        clear_quit_request();
        change_setting(&Settings::mouse_active, c.mouse);
        open_main_menu_at(static_cast<int16_t>(c.menu), static_cast<int16_t>(c.item));
        headless_push_key(c.key);
        quit();
        run_main_menu();
        EXPECT_EQ(main_menu_state().loop.current_menu, c.expected_menu)
            << "case menu " << c.menu << " item " << c.item;
        EXPECT_EQ(main_menu_state().loop.current_item, c.expected_item)
            << "case menu " << c.menu << " item " << c.item;
    }
}

TEST_F(MainMenu, AltKeysOpenOnlyTheMenusOnTheBar) {
    headless_push_key(alt_key('D'));
    headless_push_key(alt_key('M')); // no Mouse menu without a driver
    quit();
    run_main_menu();
    EXPECT_EQ(main_menu_state().loop.current_menu, 1);
}

TEST_F(MainMenu, EscLeavesTheTitleAndEnterReopensOnTheRememberedItem) {
    std::string help;
    headless_push_key(KEY_DOWN);
    headless_push_key(KEY_ESC);
    snapshot(help, 24);
    headless_push_key(KEY_ESC); // ignored in the bar state
    headless_push_key(KEY_ENTER);
    quit();
    run_main_menu();
    EXPECT_EQ(help.substr(0, 27), "Information about diskettes");
    EXPECT_EQ(main_menu_state().loop.current_item, 1);
    EXPECT_TRUE(main_menu_state().loop.open);
}

TEST_F(MainMenu, QuitAnsweredNoKeepsTheMenuAndTheScreenComesBackAtTheEnd) {
    for (int i = 0; i < 80 * 24; ++i) {
        put_cell(i % 80, i / 80, static_cast<uint8_t>('a' + i % 26), 0x07);
    }
    std::string box;
    headless_push_key(KEY_F10);
    snapshot(box, 11, 29, 19);
    headless_push_char('n');
    quit();
    run_main_menu();
    EXPECT_EQ(box, "║   Are you sure ? ");
    std::string row_5;
    for (int i = 5 * 80; i < 6 * 80; ++i) {
        row_5 += static_cast<char>('a' + i % 26);
    }
    expect_screen({{5, row_5}}, "rows 0-23 restored");
}

TEST_F(MainMenu, MenuItemsShowTheSettings) {
    change_setting(&Settings::default_drive, 2);
    change_setting(&Settings::clock_active, false);
    change_setting(&Settings::save_on_exit, false);
    change_setting(&Settings::mouse_h_resolution, 7);
    change_setting(&Settings::mouse_v_resolution, 200);
    refresh_menu_values();
    EXPECT_STREQ(main_menu_state().menus[3].items[3].text, " Default drive         B:    ");
    EXPECT_STREQ(main_menu_state().menus[3].items[4].text, " Clock active          NO    ");
    EXPECT_STREQ(main_menu_state().menus[3].items[6].text, " Save settings on exit NO    ");
    EXPECT_STREQ(main_menu_state().menus[4].items[2].text, " Hor. resolution   7   ");
    EXPECT_STREQ(main_menu_state().menus[4].items[3].text, " Vert. resolution  200 ");
}

} // namespace
