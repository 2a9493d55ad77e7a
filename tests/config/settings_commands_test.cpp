#include "config_menu/settings_commands.h"
#include "config_menu/settings_saving.h"
#include "frame/main_menu.h"
#include "frame/startup.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/headless_session.h"
#include "support/key_script.h"
#include "tui/clock_display.h"
#include "tui/input.h"
#include "tui/quit_request.h"
#include "tui/screen.h"

#include <string>
#include <vector>

namespace {

// A Config item text with its value at offset 23.
std::string config_item(const std::string& name, const std::string& value) {
    // The name must have at most 23 characters, or the unsigned subtraction wraps. " Clock active"
    // has 13, so ten blanks follow, the value "NO " fills 23 to 25, and three blanks bring the
    // text to the 29 columns the tests read.
    std::string text = name + std::string(23 - name.size(), ' ') + value;
    return text + std::string(29 - text.size(), ' ');
}

struct SettingsCommands : HeadlessSession {
    std::vector<std::string> seen;

    void SetUp() override {
        HeadlessSession::SetUp();
        change_setting(&Settings::save_on_exit, false);
        reset_main_menu_state();
        refresh_menu_values();
    }
    void TearDown() override {
        remove_clock();
        HeadlessSession::TearDown();
    }
    // What a screen row shows, columns from..from+count, when the program next waits.
    void look(int row, int from = 0, int count = 80) {
        headless_push_action(
            [this, row, from, count] { seen.push_back(row_picture(row, from, count)); });
    }
    // Runs the main menu on the keys pushed so far, then quits.
    void run_menu() {
        headless_push_key(KEY_F10);
        headless_push_char('y');
        run_main_menu();
    }
};

TEST_F(SettingsCommands, TheClockStopsAndStartsAtOnceAndItsItemFollows) {
    close_about_at_start();
    install_clock();
    headless_run_ticks(9);
    headless_push_key(alt_key('C'));
    headless_push_char('a');
    look(6, 42, 29); // Clock active, the pull-down open again
    look(0, 71, 8);
    headless_push_action([] { headless_run_ticks(18); });
    look(0, 71, 8);
    headless_push_char('a');
    headless_push_action([] { headless_run_ticks(18); });
    look(6, 42, 29);
    look(0, 71, 8);
    run_menu();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], config_item(" Clock active", "NO "));
    EXPECT_EQ(seen[1], std::string(8, ' '));
    EXPECT_EQ(seen[2], std::string(8, ' ')) << "ticks no longer reach the clock";
    EXPECT_EQ(seen[3], config_item(" Clock active", "YES"));
    EXPECT_EQ(seen[4].substr(0, 6), "00:00.") << "the clock runs again";
    EXPECT_TRUE(settings.clock_active);
}

TEST_F(SettingsCommands, TheBlackDesktopIsPaintedAtOnceInColourAndOnlyBlankInMonochrome) {
    for (int16_t mono : {0, 1}) {
        seen.clear();
        mono ? use_monochrome_palette() : use_colour_palette();
        change_setting(&Settings::black_desktop, false);
        set_ui_attr(UiAttr::DESKTOP, mono ? 0x07 : 9);
        reset_main_menu_state();
        close_about_at_start();
        clear_quit_request();
        uint8_t attr = 0xFF;
        headless_push_key(alt_key('C'));
        headless_push_char('b');
        look(12, 0, 10);
        headless_push_action([&attr] { attr = cell_attr(5, 12); });
        look(7, 42, 29);
        run_menu();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], std::string(10, ' ')) << mono;
        EXPECT_EQ(attr, mono ? 0x07 : 0) << mono;
        EXPECT_EQ(seen[1], config_item(" Black desktop", "YES"));
    }
    use_colour_palette();
}

TEST_F(SettingsCommands, SaveOnExitWritesTheFileAtOnce) {
    close_about_at_start();
    change_setting(&Settings::save_on_exit, true);
    refresh_menu_values();
    headless_push_key(alt_key('C'));
    headless_push_char('s');
    look(8, 42, 29);
    headless_push_action([this] { seen.push_back(read_home_file("QM_CNFG.CFG")); });
    run_menu();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], config_item(" Save settings on exit", "NO "));
    ASSERT_EQ(seen[1].size(), 32u);
    EXPECT_EQ(seen[1][28], 0) << "save_on_exit is off in the file";
    EXPECT_EQ(seen[1][29], 0);
}

TEST_F(SettingsCommands, MouseCommandsSwitchTheReaderAndSetTheResolutions) {
    close_about_at_start();
    Equipment with_mouse = equipment;
    with_mouse.mouse_present = true;
    set_equipment(with_mouse);
    headless_push_key(alt_key('M'));
    headless_push_char('m');
    headless_push_action(
        [this] { seen.push_back(key_source() == read_key_mouse ? "mouse" : "keys"); });
    look(2, 55, 23);
    headless_push_char('h');
    type_text("150\r");
    look(4, 55, 23);
    headless_push_char('m'); // keyboard again, so the rest reads keys only
    run_menu();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "mouse");
    EXPECT_EQ(seen[1], " Mouse active      YES ");
    EXPECT_EQ(seen[2], " Hor. resolution   150 ");
    EXPECT_EQ(settings.mouse_h_resolution, 150);
    EXPECT_EQ(key_source(), read_key_keyboard);
}

TEST_F(SettingsCommands, ResolutionsOutsideOneTo200AreRefused) {
    struct Case {
        const char* typed;
        int16_t expected;
        bool message;
    };
    // Refused input and Esc leave the 80 in place, but only refusal shows a message. 200 is still
    // allowed, and "12ab" counts as 12.
    const Case cases[] = {
        {"0\r", 80, true},     {"201\r", 80, true},   {"ab\r", 80, true},
        {"200\r", 200, false}, {"12ab\r", 12, false}, {"5\x1b", 80, false},
    };
    for (const Case& c : cases) {
        seen.clear();
        int16_t value = 80;
        type_text(c.typed);
        // The message waits for a key of its own: first the typed text is used up, then row 11 is
        // recorded, then Enter closes it.
        if (c.message) {
            look(11);
            type_key(KEY_ENTER);
        }
        ask_number_in_range(" Enter the vertical resolution (1 - 200) ", value, 200);
        EXPECT_EQ(value, c.expected) << c.typed;
        ASSERT_EQ(seen.size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_NE(seen[0].find("The range of this value is 1..200"), std::string::npos)
                << seen[0];
        }
    }
}

TEST_F(SettingsCommands, DrivesChangeTheBottomBarOrTheDefaultWhichTheNextStartUses) {
    close_about_at_start();
    set_equipment({.removable_drives = {1, 2}, .removable_drive_count = 2, .mouse_present = false});
    headless_push_key(alt_key('C'));
    headless_push_char('c');
    headless_push_char('b');
    look(23, 0, 11);
    run_menu();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Drive B:  │");
    EXPECT_EQ(current_drive, 2);
    EXPECT_EQ(settings.default_drive, 1) << "Change drive leaves the default";

    set_current_drive(1);
    headless_push_char('b');
    change_default_drive();
    EXPECT_EQ(settings.default_drive, 2);
    EXPECT_EQ(current_drive, 1) << "the current drive stays until the next start";
    save_settings();
    replace_settings(DEFAULT_SETTINGS);
    load_settings(); // the next start
    EXPECT_EQ(current_drive, 2);
    EXPECT_STREQ(current_drive_text().text, "B:");
    EXPECT_EQ(settings.default_drive, 2);
}

} // namespace
