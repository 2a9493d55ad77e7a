#include "frame/main_menu.h"

#include "about/about_box.h"
#include "config_menu/settings_saving.h"
#include "platform/base/ascii_text.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/terminal/video.h"
#include "progmenu/program_menu.h"
#include "settings/drives.h"
#include "settings/settings.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <cstdio>
#include <cstring>

namespace {

MainMenuState state;

// The Mouse menu shows only with a mouse.
int menu_count() {
    // Hiding works by shortening the count, so the Mouse menu has to stay last in menus.
    return equipment.mouse_present ? MENU_COUNT_MAX : MENU_COUNT_MAX - 1;
}

void use_desktop_window() {
    set_window(0, 0, 79, 23);
}

// Row 24 with blanks in attribute 1 and the text from column 0.
void show_help_line(const char* text) {
    // The caller's window is put back at the end, since draw_item calls this in the middle of work
    // inside the box.
    WindowRect saved{};
    save_window_rect(saved);
    set_window(0, 24, 79, 24);
    goto_xy(0, 0);
    put_repeat(" ", ui_attr(UiAttr::BAR_HIGHLIGHT), 80);
    goto_xy(0, 0);
    put_text(text, ui_attr(UiAttr::BAR_HIGHLIGHT));
    load_window_rect(saved);
}

void put_char_at(int16_t x, int16_t y, char character, uint8_t attribute) {
    char one[2] = {character, 0};
    goto_xy(x, y);
    put_text(one, attribute);
}

void draw_bar() {
    goto_xy(0, 0);
    put_repeat(" ", ui_attr(UiAttr::BAR), 80 - 9);
    for (int m = 0; m < menu_count(); ++m) {
        const Menu& menu = state.menus[m];
        goto_xy(menu.title_column, 0);
        put_text(menu.title, ui_attr(UiAttr::BAR));
        put_char_at(static_cast<int16_t>(menu.title_column + menu.title_hot_offset), 0,
                    menu.title[menu.title_hot_offset], ui_attr(UiAttr::BAR_HOT_LETTER));
    }
}

void highlight_title() {
    const Menu& menu = state.menus[state.loop.current_menu];
    goto_xy(menu.title_column, 0);
    put_text(menu.title, ui_attr(UiAttr::BAR_HIGHLIGHT));
    if (!state.loop.open) {
        show_help_line(menu.description);
    }
}

void draw_item(int item, bool highlighted) {
    const MenuItem& entry = state.menus[state.loop.current_menu].items[item];
    goto_xy(1, static_cast<int16_t>(item + 1));
    if (highlighted) {
        put_text(entry.text, ui_attr(UiAttr::MENU_CURSOR));
        show_help_line(entry.help);
        return;
    }
    put_text(entry.text, ui_attr(UiAttr::MENU));
    put_char_at(static_cast<int16_t>(1 + entry.hot_offset), static_cast<int16_t>(item + 1),
                entry.text[entry.hot_offset], ui_attr(UiAttr::MENU_HOT_LETTER));
}

void set_box_window() {
    const Menu& menu = state.menus[state.loop.current_menu];
    set_window(menu.box.left, menu.box.top, menu.box.right, menu.box.bottom);
}

void open_pull_down() {
    const Menu& menu = state.menus[state.loop.current_menu];
    set_box_window();
    state.loop.pull_down_buffer = open_box(' ', ui_attr(UiAttr::MENU));
    draw_frame(FRAME_SINGLE, ui_attr(UiAttr::MENU));
    auto width = static_cast<int16_t>(menu.box.right - menu.box.left + 1);
    for (int i = 0; i < menu.item_count; ++i) {
        if (menu.items[i].separator) {
            goto_xy(0, static_cast<int16_t>(i + 1));
            put_repeat(CH_SEPARATOR_LEFT, ui_attr(UiAttr::MENU), 1);
            put_repeat(CH_HORIZONTAL, ui_attr(UiAttr::MENU), static_cast<int16_t>(width - 2));
            put_repeat(CH_SEPARATOR_RIGHT, ui_attr(UiAttr::MENU), 1);
        } else {
            draw_item(i, false);
        }
    }
}

// Item drawing is relative to the pull-down box.
void highlight_item(int item) {
    set_box_window();
    draw_item(item, true);
}

void unhighlight_item(int item) {
    set_box_window();
    draw_item(item, false);
}

void close_pull_down() {
    set_box_window();
    close_box(state.loop.pull_down_buffer);
    state.loop.pull_down_buffer = nullptr;
    use_desktop_window();
}

void remember_item() {
    state.loop.remembered_item[state.loop.current_menu] = state.loop.current_item;
}

// Runs a command. An abandon that no operation caught still ends only the command.
void run_handler(CommandHandler handler) {
    if (!handler) {
        return;
    }
    try {
        handler();
    } catch (const DiskOperationAbandoned&) {
    }
    refresh_menu_values(); // a settings command shows its new value in the item texts
    use_desktop_window();
}

void run_item(int item) {
    run_handler(state.menus[state.loop.current_menu].items[item].handler);
}

// The menu whose Alt key this is, or -1.
int menu_of_alt_key(Key key) {
    for (int m = 0; m < menu_count(); ++m) {
        if (state.menus[m].alt_key == key) {
            return m;
        }
    }
    return -1;
}

int hot_key_item(Key typed) {
    char key = upper_ascii(static_cast<char>(typed.ascii));
    if (key < 'A' || key > 'Z') {
        return -1;
    }
    const Menu& menu = state.menus[state.loop.current_menu];
    for (int i = 0; i < menu.item_count; ++i) {
        if (menu.items[i].hot_key == key) {
            return i;
        }
    }
    return -1;
}

void move_item(int direction) {
    const Menu& menu = state.menus[state.loop.current_menu];
    int last = menu.item_count - 1;
    bool at_edge = direction < 0 ? state.loop.current_item == 0 : state.loop.current_item == last;
    if (at_edge) {
        if (settings.mouse_active) {
            return; // mouse motion repeats the arrows, so nothing wraps
        }
        unhighlight_item(state.loop.current_item);
        state.loop.current_item = static_cast<int16_t>(direction < 0 ? last : 0);
    } else {
        unhighlight_item(state.loop.current_item);
        state.loop.current_item = static_cast<int16_t>(state.loop.current_item + direction);
        if (menu.items[state.loop.current_item].separator) {
            state.loop.current_item = static_cast<int16_t>(state.loop.current_item + direction);
        }
    }
    remember_item();
}

void switch_menu_from_open(int target) {
    close_pull_down();
    draw_bar();
    remember_item();
    state.loop.current_menu = static_cast<int16_t>(target);
    state.loop.redraw = true;
}

void step_menu_from_open(int direction) {
    int last = menu_count() - 1;
    bool at_edge = direction < 0 ? state.loop.current_menu == 0 : state.loop.current_menu == last;
    if (at_edge && settings.mouse_active) {
        return;
    }
    int target = at_edge ? (direction < 0 ? last : 0) : state.loop.current_menu + direction;
    switch_menu_from_open(target);
}

void handle_open_state() {
    if (state.loop.redraw) {
        state.loop.redraw = false;
        use_desktop_window();
        highlight_title();
        state.loop.current_item = state.loop.remembered_item[state.loop.current_menu];
        open_pull_down();
    }
    highlight_item(state.loop.current_item);
    Key key = read_key();
    if (key == KEY_ENTER) {
        remember_item();
        close_pull_down();
        state.loop.redraw = true;
        run_item(state.loop.current_item);
    } else if (key == KEY_ESC) {
        close_pull_down();
        state.loop.open = false;
        remember_item();
    } else if (!key.extended()) {
        int found = hot_key_item(key);
        if (found >= 0) {
            unhighlight_item(state.loop.current_item);
            state.loop.current_item = static_cast<int16_t>(found);
            highlight_item(state.loop.current_item);
            remember_item();
            close_pull_down();
            state.loop.redraw = true;
            run_item(state.loop.current_item);
        }
    } else if (key == KEY_UP) {
        move_item(-1);
    } else if (key == KEY_DOWN) {
        move_item(1);
    } else if (key == KEY_RIGHT) {
        step_menu_from_open(1);
    } else if (key == KEY_LEFT) {
        step_menu_from_open(-1);
    } else if (key == KEY_F10) {
        if (!confirm_quit()) {
            close_pull_down();
            state.loop.redraw = true;
        }
    } else if (key == KEY_F3) {
        run_handler(execute_program);
        close_pull_down();
        state.loop.redraw = true;
    } else {
        int target = menu_of_alt_key(key);
        if (target >= 0) {
            switch_menu_from_open(target);
        }
    }
}

void handle_bar_state() {
    use_desktop_window();
    highlight_title();
    Key key = read_key();
    if (key == KEY_ENTER) {
        state.loop.open = true;
        state.loop.redraw = true;
        return;
    }
    if (!key.extended()) {
        return;
    }
    if (key == KEY_DOWN) {
        state.loop.open = true;
        state.loop.redraw = true;
    } else if (key == KEY_RIGHT || key == KEY_LEFT) {
        draw_bar();
        int step = key == KEY_RIGHT ? 1 : menu_count() - 1;
        state.loop.current_menu =
            static_cast<int16_t>((state.loop.current_menu + step) % menu_count());
    } else if (key == KEY_F10) {
        confirm_quit();
    } else if (key == KEY_F3) {
        run_handler(execute_program);
    } else {
        int target = menu_of_alt_key(key);
        if (target >= 0) {
            draw_bar();
            state.loop.current_menu = static_cast<int16_t>(target);
            state.loop.open = true;
            state.loop.redraw = true;
        }
    }
}

void write_yes_no(MenuItem& item, bool value) {
    std::memcpy(item.text + item.value_column, value ? "YES" : "NO ", 3);
}

void write_number(MenuItem& item, int16_t value) {
    char* slot = item.text + item.value_column;
    std::memset(slot, ' ', 3);
    char digits[8];
    int length = std::snprintf(digits, sizeof digits, "%d", value);
    // The item texts have room for three digits before their closing blank.
    std::memcpy(slot, digits, static_cast<size_t>(length > 3 ? 3 : length));
}

void write_value(MenuItem& item) {
    switch (item.value) {
    case MenuValue::NONE:
        break;
    case MenuValue::DEFAULT_DRIVE:
        // Drives count from 1: 1 gives A, 3 gives C.
        item.text[item.value_column] = static_cast<char>('A' + settings.default_drive - 1);
        break;
    case MenuValue::CLOCK_ACTIVE:
        write_yes_no(item, settings.clock_active);
        break;
    case MenuValue::BLACK_DESKTOP:
        write_yes_no(item, settings.black_desktop);
        break;
    case MenuValue::SAVE_ON_EXIT:
        write_yes_no(item, settings.save_on_exit);
        break;
    case MenuValue::MOUSE_ACTIVE:
        write_yes_no(item, settings.mouse_active);
        break;
    case MenuValue::MOUSE_H_RESOLUTION:
        write_number(item, settings.mouse_h_resolution);
        break;
    case MenuValue::MOUSE_V_RESOLUTION:
        write_number(item, settings.mouse_v_resolution);
        break;
    }
}

void write_menu_values(MenuTable& menus) {
    for (Menu& menu : menus) {
        for (MenuItem& item : menu.items) {
            write_value(item);
        }
    }
}

void draw_bottom_bar() {
    goto_xy(0, 23);
    put_repeat(" ", ui_attr(UiAttr::BAR), 80);
    goto_xy(0, 23);
    put_text("Drive ", ui_attr(UiAttr::BAR));
    put_text(current_drive_text().text, ui_attr(UiAttr::BAR));
    put_text("  ", ui_attr(UiAttr::BAR));
    put_text(CH_VERTICAL, ui_attr(UiAttr::BAR));
    goto_xy(69, 23);
    put_text(CH_VERTICAL, ui_attr(UiAttr::BAR));
    set_status(StatusIndicator::READY);
    show_main_hints();
}

} // namespace

void MainMenuState::reset() {
    *this = MainMenuState{};
    write_menu_values(menus);
}

const MainMenuState& main_menu_state() {
    return state;
}

void reset_main_menu_state() {
    state.reset();
}

void open_main_menu_at(int16_t menu, int16_t item) {
    state.loop.current_menu = menu;
    state.loop.remembered_item[menu] = item;
}

void refresh_menu_values() {
    write_menu_values(state.menus);
}

void run_main_menu() {
    if (colour_palette_in_use()) {
        set_ui_attr(UiAttr::DESKTOP, settings.black_desktop ? 0 : 9);
    }
    use_desktop_window();
    uint8_t* desktop =
        open_box(settings.black_desktop ? ' ' : CH_DESKTOP, ui_attr(UiAttr::DESKTOP));
    goto_xy(0, 0);
    put_repeat(" ", ui_attr(UiAttr::BAR), 80);
    draw_bar();
    draw_bottom_bar();
    flush_mouse();
    video_set_cursor(0, 25);
    if (settings.show_about_at_start) {
        run_handler(show_about);
    }
    state.loop.redraw = true;
    while (!quit_requested()) {
        if (state.loop.open) {
            handle_open_state();
        } else {
            handle_bar_state();
        }
    }
    if (state.loop.pull_down_buffer) {
        release_box(
            state.loop.pull_down_buffer); // quitting from an open menu: the desktop goes anyway
        state.loop.pull_down_buffer = nullptr;
    }
    if (settings.save_on_exit) {
        save_settings();
    }
    use_desktop_window();
    close_box(desktop);
}
