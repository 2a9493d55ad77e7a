// The main menu: the menu bar, its pull-downs and the table of command handlers.
#pragma once

#include <cstdint>

constexpr int MENU_COUNT_MAX = 5;
constexpr int MENU_ITEMS_MAX = 9;
constexpr int MENU_TEXT_SIZE = 32;

using CommandHandler = void (*)();

struct MenuItem {
    char text[MENU_TEXT_SIZE]; // modifiable: the Config and Mouse items carry values
    char hot_key;              // upper-case letter, '#' for a separator
    int16_t hot_offset;
    bool separator;
    const char* help;
};

struct Menu {
    const char* title;
    int16_t title_column;
    int16_t title_hot_offset;
    uint8_t alt_scan;
    int16_t box_left, box_top, box_right, box_bottom;
    int16_t item_count;
    const char* description;
    MenuItem items[MENU_ITEMS_MAX];
};

extern Menu menus[MENU_COUNT_MAX];
extern const CommandHandler menu_handlers[MENU_COUNT_MAX][MENU_ITEMS_MAX];

// Loop state, visible for tests.
extern int16_t menu_open;
extern int16_t current_menu;
extern int16_t current_item;
extern int16_t remembered_item[MENU_COUNT_MAX];

void reset_main_menu_state();
// Runs until the user quits, then saves the settings when asked to.
void run_main_menu();
void refresh_menu_values();
