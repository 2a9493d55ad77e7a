#include "config_menu/settings_commands.h"

#include "config_menu/settings_saving.h"
#include "platform/base/ascii_text.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "tui/clock_display.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/line_editor.h"
#include "tui/pickers.h"
#include "tui/screen.h"

#include <cstdio>
#include <string>

namespace {

constexpr int16_t BOTTOM_BAR_ROW = 23;
constexpr int16_t DRIVE_TEXT_COLUMN = 6;
constexpr int16_t CLOCK_COLUMN = SCREEN_COLS - 9;
constexpr int16_t CLOCK_WIDTH = 8;
constexpr int16_t DESKTOP_TOP = 1;
constexpr int16_t DESKTOP_BOTTOM = 22;
constexpr uint8_t DESKTOP_COLOUR = 9;
constexpr uint8_t DESKTOP_BLACK = 0;
constexpr int16_t RESOLUTION_MAX = 200;
constexpr int16_t NUMBER_FIELD_LENGTH = 4;
// Any int16_t in decimal, so a stored value is offered whole.
constexpr size_t NUMBER_TEXT_SIZE = 8;
constexpr bool LETTERS_AND_DIGITS = false;

bool toggled(bool value) {
    return !value;
}

// The drive picked, starting at `start`; 0 when the user cancelled.
int16_t pick_drive(int16_t start) {
    int16_t index = 0;
    return choose_drive(start, index) ? equipment.removable_drives[index] : int16_t{0};
}

} // namespace

void change_drive() {
    int16_t drive = pick_drive(current_drive);
    if (drive == 0) {
        return;
    }
    set_current_drive(drive);
    WindowRect saved{};
    save_window_rect(saved);
    set_window(0, BOTTOM_BAR_ROW, SCREEN_COLS - 1, BOTTOM_BAR_ROW);
    goto_xy(DRIVE_TEXT_COLUMN, 0);
    put_text(current_drive_text().text, ui_attr(UiAttr::BAR));
    load_window_rect(saved);
    select_logical_drive();
}

void change_default_drive() {
    int16_t drive = pick_drive(settings.default_drive);
    if (drive != 0) {
        change_setting(&Settings::default_drive, drive);
    }
}

void toggle_clock() {
    bool on = toggled(settings.clock_active);
    change_setting(&Settings::clock_active, true); // the clock routines do nothing while it is off
    if (on) {
        install_clock();
    } else {
        remove_clock();
        for (int16_t column = CLOCK_COLUMN; column < CLOCK_COLUMN + CLOCK_WIDTH; ++column) {
            put_cell(column, 0, ' ', ui_attr(UiAttr::BAR));
        }
    }
    change_setting(&Settings::clock_active, on);
}

void toggle_black_desktop() {
    change_setting(&Settings::black_desktop, toggled(settings.black_desktop));
    if (colour_palette_in_use()) {
        set_ui_attr(UiAttr::DESKTOP, settings.black_desktop ? DESKTOP_BLACK : DESKTOP_COLOUR);
    }
    // The old desktop is not wanted back, so it is painted over without saving it.
    uint8_t character = settings.black_desktop ? ' ' : CH_DESKTOP;
    for (int16_t row = DESKTOP_TOP; row <= DESKTOP_BOTTOM; ++row) {
        for (int16_t column = 0; column < SCREEN_COLS; ++column) {
            put_cell(column, row, character, ui_attr(UiAttr::DESKTOP));
        }
    }
}

void toggle_save_on_exit() {
    change_setting(&Settings::save_on_exit, toggled(settings.save_on_exit));
    save_settings();
}

void toggle_mouse() {
    change_setting(&Settings::mouse_active, toggled(settings.mouse_active));
    select_key_source();
    flush_mouse();
}

void set_h_resolution() {
    int16_t resolution = settings.mouse_h_resolution;
    ask_number_in_range(" Enter the horizontal resolution (1 - 200) ", resolution, RESOLUTION_MAX);
    change_setting(&Settings::mouse_h_resolution, resolution);
}

void set_v_resolution() {
    int16_t resolution = settings.mouse_v_resolution;
    ask_number_in_range(" Enter the vertical resolution (1 - 200) ", resolution, RESOLUTION_MAX);
    change_setting(&Settings::mouse_v_resolution, resolution);
}

void ask_number_in_range(const char* prompt, int16_t& value, int16_t maximum) {
    char text[NUMBER_TEXT_SIZE];
    std::snprintf(text, sizeof text, "%d", value);
    if (!edit_line(text, NUMBER_FIELD_LENGTH, prompt, LETTERS_AND_DIGITS)) {
        return;
    }
    trim_spaces(text);
    const auto ceiling = static_cast<uint32_t>(maximum);
    uint32_t number = leading_number(text, ceiling + 1);
    if (number >= 1 && number <= ceiling) {
        value = static_cast<int16_t>(number);
        return;
    }
    message_box("The range of this value is 1..", std::to_string(maximum).c_str(), "");
}
