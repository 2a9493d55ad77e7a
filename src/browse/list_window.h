// The framed window of rows 1 to 22 that both lists use, with its column lines, titles
// and the key-help line on row 24.
#pragma once

#include "tui/screen.h"

#include <cstdint>

struct ListColumnTitle {
    int16_t x;
    const char* text;
};

struct ListLook {
    UiAttr frame_attr;
    UiAttr highlight_attr;
    UiAttr title_attr;
    int16_t column_lines[4];
    int column_line_count;
    ListColumnTitle titles[5];
    int title_count;
    const char* key_help;
};

// An open list window; a list that an abandon unwinds past still gives back the cells
// under it.
struct ListScreen {
    WindowRect caller;
    uint8_t* area = nullptr;
    uint8_t* key_help = nullptr;
    ListScreen() = default;
    ListScreen(const ListScreen&) = delete;
    ListScreen& operator=(const ListScreen&) = delete;
    ~ListScreen();
};

// Draws the window and makes it current. When the cells under it cannot be saved, shows
// " Not enough memory for this option !", puts back what was saved, makes the caller's
// window current again and answers false.
bool open_list_window(const ListLook& look, ListScreen& screen);
// Puts back the list area, then the key-help line, and makes the caller's window current;
// nothing when the window is closed already.
void close_list_window(ListScreen& screen);
