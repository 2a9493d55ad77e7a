// The main menu: the menu bar, its pull-downs and the table of command handlers.
#pragma once

#include "platform/terminal/key.h"
#include "tui/screen.h"

#include <array>
#include <cstdint>

constexpr int MENU_COUNT_MAX = 5;
constexpr int MENU_ITEMS_MAX = 9;
constexpr int MENU_TEXT_SIZE = 32;

using CommandHandler = void (*)();

// A setting an item shows in its text, written by refresh_menu_values.
enum class MenuValue : uint8_t {
    NONE,
    DEFAULT_DRIVE,
    CLOCK_ACTIVE,
    BLACK_DESKTOP,
    SAVE_ON_EXIT,
    MOUSE_ACTIVE,
    MOUSE_H_RESOLUTION,
    MOUSE_V_RESOLUTION,
};

struct MenuItem {
    char text[MENU_TEXT_SIZE]; // the value, if any, is written into it at value_column
    char hot_key;              // upper-case letter, '#' for a separator
    int16_t hot_offset;
    const char* help;
    CommandHandler handler = nullptr;
    MenuValue value = MenuValue::NONE;
    int16_t value_column = 0;
    bool separator = false;
};

struct Menu {
    const char* title;
    int16_t title_column;
    int16_t title_hot_offset;
    Key alt_key;
    WindowRect box;
    int16_t item_count;
    const char* description;
    MenuItem items[MENU_ITEMS_MAX];
};

using MenuTable = std::array<Menu, MENU_COUNT_MAX>;
// The five menus, their items and the command behind each item, as the program starts.
extern const MenuTable MENU_TABLE;

// The menu that opens first: Options.
constexpr int16_t MENU_AT_START = 2;

// The menu loop's place, kept from key to key and between runs of the loop (Esc and Enter
// reopen the menu on the item last used).
struct MenuLoop {
    bool open = true;
    int16_t current_menu = MENU_AT_START;
    int16_t current_item = 0;
    int16_t remembered_item[MENU_COUNT_MAX] = {};
    uint8_t* pull_down_buffer = nullptr;
    bool redraw = true;
};

// The main menu's state: its menus, whose item texts show the settings, and the loop's
// place. Only the main menu writes it; the tests look.
struct MainMenuState {
    MenuTable menus = MENU_TABLE;
    MenuLoop loop;

    // As at start: the Options menu open on its first item, the item texts showing the
    // settings in force.
    void reset();
};
const MainMenuState& main_menu_state();
void reset_main_menu_state();
// The loop starts on `menu`, which opens on `item`.
void open_main_menu_at(int16_t menu, int16_t item);
// Runs until the user quits, then saves the settings when asked to.
void run_main_menu();
void refresh_menu_values();
