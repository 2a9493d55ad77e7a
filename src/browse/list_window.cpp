/*
 * Draws and removes a framed list box and its key-help line, keeping the cells beneath both in a
 * ListScreen. Opening tries both saves, and a failure of either leads to one path that gives back
 * whatever was saved, so both pointers end up set or both null. Closing relies on that, and the
 * destructor closes through the same function. The current window is shared state: it is set
 * before each box is closed, and the caller's comes back last.
 */
#include "browse/list_window.h"

#include "tui/dialogs.h"
#include "tui/window.h"

#include <utility>

namespace {

constexpr int16_t LIST_LEFT = 0;
constexpr int16_t LIST_TOP = 1;
constexpr int16_t LIST_RIGHT = 79;
constexpr int16_t LIST_BOTTOM = 22;
constexpr int16_t KEY_HELP_ROW = 24;
constexpr int16_t INNER_WIDTH = 78;
constexpr int16_t TITLE_ROW = 1;
constexpr int16_t RULE_ROW = 2;
constexpr int16_t BOTTOM_ROW = 21;
constexpr int16_t COLUMN_LINE_LENGTH = 20;

void put_at(int16_t x, int16_t y, const char* text, uint8_t attribute) {
    goto_xy(x, y);
    put_text(text, attribute);
}

// One corner, 78 fill cells and the other corner make the full 80 columns, 0 to 79.
void draw_rule(int16_t y, const char* left, const char* fill, const char* right, uint8_t attr) {
    goto_xy(0, y);
    put_text(left, attr);
    put_repeat(fill, attr, INNER_WIDTH);
    put_text(right, attr);
}

void draw_lines_and_titles(const ListLook& look) {
    uint8_t attr = ui_attr(look.frame_attr);
    draw_rule(0, CH_DOUBLE_TOP_LEFT, CH_DOUBLE_HORIZONTAL, CH_DOUBLE_TOP_RIGHT, attr);
    draw_rule(RULE_ROW, CH_SEPARATOR_LEFT, CH_HORIZONTAL, CH_SEPARATOR_RIGHT, attr);
    draw_rule(BOTTOM_ROW, CH_DOUBLE_BOTTOM_LEFT, CH_DOUBLE_HORIZONTAL, CH_DOUBLE_BOTTOM_RIGHT,
              attr);
    // The vertical covers rows 1 to 20 and so overwrites the rule on row 2; the cross has to be
    // drawn after it.
    for (int i = 0; i < look.column_line_count; ++i) {
        int16_t x = look.column_lines[i];
        put_at(x, 0, CH_DOUBLE_TOP_TEE, attr);
        goto_xy(x, 1);
        put_repeat_down(CH_VERTICAL, attr, COLUMN_LINE_LENGTH);
        put_at(x, BOTTOM_ROW, CH_DOUBLE_BOTTOM_TEE, attr);
        put_at(x, RULE_ROW, CH_CROSS, attr);
    }
    for (int i = 0; i < look.title_count; ++i) {
        put_at(look.titles[i].x, TITLE_ROW, look.titles[i].text, ui_attr(look.title_attr));
    }
}

void put_back_key_help(uint8_t* key_help) {
    set_window(LIST_LEFT, KEY_HELP_ROW, LIST_RIGHT, KEY_HELP_ROW);
    close_box(key_help);
}

} // namespace

bool open_list_window(const ListLook& look, ListScreen& screen) {
    save_window_rect(screen.caller);
    set_window(LIST_LEFT, LIST_TOP, LIST_RIGHT, LIST_BOTTOM);
    screen.area = open_box(' ', ui_attr(look.frame_attr));
    if (screen.area) {
        draw_frame(FRAME_SINGLE, ui_attr(look.frame_attr));
        draw_lines_and_titles(look);
    }
    // Tried even when the list area failed, so the code below must check each pointer on its own.
    screen.key_help =
        put_key_help(look.key_help, ui_attr(look.highlight_attr), ui_attr(look.frame_attr));
    if (screen.area && screen.key_help) {
        return true;
    }
    message_box(" Not enough memory for this option !", "", "");
    if (screen.key_help) {
        put_back_key_help(std::exchange(screen.key_help, nullptr));
    }
    if (screen.area) {
        set_window(LIST_LEFT, LIST_TOP, LIST_RIGHT, LIST_BOTTOM);
        close_box(std::exchange(screen.area, nullptr));
    }
    load_window_rect(screen.caller);
    return false;
}

void close_list_window(ListScreen& screen) {
    // Makes a second close, or the destructor after a failed open, do nothing.
    if (!screen.area || !screen.key_help) {
        return;
    }
    set_window(LIST_LEFT, LIST_TOP, LIST_RIGHT, LIST_BOTTOM);
    close_box(std::exchange(screen.area, nullptr));
    put_back_key_help(std::exchange(screen.key_help, nullptr));
    load_window_rect(screen.caller);
}

ListScreen::~ListScreen() {
    close_list_window(*this);
}
