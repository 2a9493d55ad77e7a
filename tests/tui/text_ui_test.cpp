// The owners' resets give back the state a program starts with, whatever a run left behind:
// the fixture relies on them between tests.
#include "frame/main_menu.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/keyboard.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "settings/settings_state.h"
#include "support/headless_session.h"
#include "tui/clock_display.h"
#include "tui/input.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/text_ui.h"
#include "tui/window.h"
#include "tui/window_keys.h"

#include <gtest/gtest.h>

namespace {

void tick_before_the_clock() {}

using OwnerReset = HeadlessSession;

TEST_F(OwnerReset, TheTextUiStartsMonochromeOnTheWholeScreenWithTheKeyboardAlone) {
    set_window(3, 4, 20, 10);
    goto_xy(5, 6);
    set_ui_attr(UiAttr::BAR, 0x11);
    headless_push_char('y');
    ASSERT_TRUE(confirm_quit());
    change_setting(&Settings::mouse_active, true);
    select_key_source();
    set_tick_vector(tick_before_the_clock);
    change_setting(&Settings::clock_active, true);
    install_clock();
    ASSERT_NE(get_tick_vector(), tick_before_the_clock);
    keep_dos_screen(save_screen());

    text_ui().reset();

    EXPECT_FALSE(colour_palette_in_use());
    for (size_t entry = 0; entry < MONOCHROME_ATTRS.size(); ++entry) {
        EXPECT_EQ(ui_attr(static_cast<UiAttr>(entry)), MONOCHROME_ATTRS[entry]) << entry;
    }
    const WindowRect& window = current_window();
    EXPECT_EQ(window.left, 0);
    EXPECT_EQ(window.top, 0);
    EXPECT_EQ(window.right, SCREEN_COLS - 1);
    EXPECT_EQ(window.bottom, SCREEN_ROWS - 1);
    EXPECT_EQ(where_x(), 0);
    EXPECT_EQ(where_y(), 0);
    EXPECT_FALSE(quit_requested());
    EXPECT_EQ(key_source(), read_key_keyboard);
    EXPECT_FALSE(handle_window_key(KEY_F10)) << "no window-key handler";
    EXPECT_EQ(save_areas().dialog, nullptr);
    EXPECT_EQ(save_areas().work, nullptr);
    EXPECT_EQ(kept_dos_screen(), nullptr) << "the DOS screen kept is freed (ASan tells)";
    EXPECT_EQ(get_tick_vector(), tick_before_the_clock) << "the clock is off the tick";
    set_tick_vector(nullptr);
}

TEST_F(OwnerReset, TheSettingsStartAsTheDefaultsWithoutDrivesOrMouseOnA) {
    change_setting(&Settings::clock_active, false);
    change_setting(&Settings::mouse_h_resolution, 7);
    set_equipment({.removable_drives = {1, 2}, .removable_drive_count = 2, .mouse_present = true});
    set_current_drive(2);

    settings_state().reset();

    EXPECT_TRUE(settings == DEFAULT_SETTINGS);
    EXPECT_EQ(equipment.removable_drive_count, 0);
    EXPECT_FALSE(equipment.mouse_present);
    EXPECT_FALSE(is_removable_drive(1));
    EXPECT_EQ(current_drive, 1);
}

TEST_F(OwnerReset, TheMainMenuStartsOnOptionsWithItsItemsShowingTheSettings) {
    open_main_menu_at(0, 5);
    change_setting(&Settings::clock_active, false);
    change_setting(&Settings::mouse_v_resolution, 123);

    reset_main_menu_state();

    const MainMenuState& menu = main_menu_state();
    EXPECT_TRUE(menu.loop.open);
    EXPECT_EQ(menu.loop.current_menu, MENU_AT_START);
    EXPECT_EQ(menu.loop.current_item, 0);
    for (int16_t item : menu.loop.remembered_item) {
        EXPECT_EQ(item, 0);
    }
    EXPECT_STREQ(menu.menus[3].items[4].text, " Clock active          NO    ");
    EXPECT_STREQ(menu.menus[4].items[3].text, " Vert. resolution  123 ");
    EXPECT_STREQ(MENU_TABLE[3].items[4].text, " Clock active                ")
        << "the table the menus start from keeps its blanks";
}

} // namespace
