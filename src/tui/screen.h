// Screen output: cells written straight into the screen memory, relative to the current
// window, with Polish letters translated from the internal code page (DHN).
#pragma once

#include <array>
#include <cstdint>

constexpr int16_t SCREEN_COLS = 80;
constexpr int16_t SCREEN_ROWS = 25;

struct WindowRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// The screen attributes callers draw with, by what they are for. The monochrome set is in
// force at start; a colour display copies the colour set over every entry but the desktop.
enum class UiAttr : uint8_t {
    BAR,               // menu bar, bottom bar, READY, hints, clock
    BAR_HIGHLIGHT,     // the chosen menu title and the help line
    BAR_HOT_LETTER,    // hot letters of the menu titles
    MENU,              // pull-down menus, progress windows, the pickers
    MENU_CURSOR,       // the chosen item, the captions of progress windows
    MENU_HOT_LETTER,   // hot letters of menu items
    DISK_LIST,         // disk list window and rows
    DISK_LIST_CURSOR,  // the disk list cursor row and its key help
    DISK_LIST_TITLES,  // disk list column titles
    FILE_LIST,         // file list window and rows
    FILE_LIST_CURSOR,  // the file list cursor row and its key help
    FILE_LIST_TITLES,  // file list column titles
    DIALOG,            // dialog boxes and their buttons
    DIALOG_FOCUS,      // the focused button
    DIALOG_HOT_LETTER, // hot letters of buttons
    EDITOR_OFFERED,    // the text a line editor offers before the first key
    EDITOR_FIELD,      // line editor box and its empty field cells
    EDITOR_TEXT,       // the text being edited and the prompt
    ARCHIVE_LIST,      // archive listing frame and member lines
    ARCHIVE_TITLES,    // archive listing column titles
    DESKTOP,           // the desktop behind the menus
};
constexpr int UI_ATTR_COUNT = static_cast<int>(UiAttr::DESKTOP) + 1;

// The attributes of a display without colour, in the order of UiAttr; the program starts
// with them.
constexpr std::array<uint8_t, UI_ATTR_COUNT> MONOCHROME_ATTRS = {
    0x70, 0x07, 0x0F, 0x07, 0x70, 0x0F, 0x07, 0x70, 0x0F, 0x07, 0x70,
    0x0F, 0x07, 0x70, 0x0F, 0x70, 0x07, 0x0F, 0x07, 0x0F, 0x07};

uint8_t ui_attr(UiAttr entry);
void set_ui_attr(UiAttr entry, uint8_t attribute);
// The colour attributes in place of the monochrome ones the program starts with.
void use_colour_palette();
// Back to the monochrome attributes, as on a display without colour.
void use_monochrome_palette();
bool colour_palette_in_use();
constexpr uint8_t ATTR_WAIT = 159;

constexpr int FRAME_SINGLE = 0;
constexpr int FRAME_DOUBLE = 1;
// The lines of the frames, as one-character texts for the put_ functions.
constexpr char CH_SEPARATOR_LEFT[] = "\xC3";
constexpr char CH_SEPARATOR_RIGHT[] = "\xB4";
constexpr char CH_HORIZONTAL[] = "\xC4";
constexpr char CH_VERTICAL[] = "\xB3";
constexpr char CH_CROSS[] = "\xC5";
// A double horizontal line crossing single vertical ones: the lists' top and bottom rules.
constexpr char CH_DOUBLE_HORIZONTAL[] = "\xCD";
constexpr char CH_DOUBLE_TOP_LEFT[] = "\xD5";
constexpr char CH_DOUBLE_TOP_RIGHT[] = "\xB8";
constexpr char CH_DOUBLE_BOTTOM_LEFT[] = "\xD4";
constexpr char CH_DOUBLE_BOTTOM_RIGHT[] = "\xBE";
constexpr char CH_DOUBLE_TOP_TEE[] = "\xD1";
constexpr char CH_DOUBLE_BOTTOM_TEE[] = "\xCF";
// The empty cells of an input field.
constexpr char CH_FIELD[] = "\xB1";
constexpr uint8_t CH_DESKTOP = 0xB0;
constexpr uint8_t CH_ARROW_LEFT = 0x11;
constexpr uint8_t CH_ARROW_RIGHT = 0x10;
constexpr uint8_t CH_ATTR_TOGGLE = 0x14;

// Code pages of the Polish letters.
constexpr int CODE_PAGE_NONE = 0;
constexpr int CODE_PAGE_DHN = 1;
constexpr int CODE_PAGE_MAZOVIA = 2;
constexpr int CODE_PAGE_LATIN2 = 3;
// The 256-byte translation table of a code page; values out of range fall back to page 0.
const uint8_t* output_table(int code_page);
const uint8_t* input_table(int code_page);

// What the screen functions draw with, part of the text UI's state: the attributes by role,
// the current window and the write position in it.
struct ScreenState {
    std::array<uint8_t, UI_ATTR_COUNT> palette = MONOCHROME_ATTRS;
    bool colour_in_use = false;
    WindowRect window{0, 0, SCREEN_COLS - 1, SCREEN_ROWS - 1};
    int16_t write_x = 0;
    int16_t write_y = 0;
};

void set_window(int16_t left, int16_t top, int16_t right, int16_t bottom);
void save_window_rect(WindowRect& rect);
void load_window_rect(const WindowRect& rect);
const WindowRect& current_window();

void goto_xy(int16_t x, int16_t y);
int16_t where_x();
int16_t where_y();

// Writes the text from the write position; returns the number of bytes written.
int16_t put_text(const char* text, uint8_t attribute);
void put_repeat(const char* text, uint8_t attribute, int16_t count);
void put_repeat_down(const char* text, uint8_t attribute, int16_t count);
void draw_frame(int style, uint8_t attribute);
// Shows a key-help line on row 24; 0x14 bytes switch between attributes b and a.
// Returns the save buffer of the row (close it with close_box on row 24).
uint8_t* put_key_help(const char* text, uint8_t attribute_a, uint8_t attribute_b);

void to_internal_code(char* text);
void to_printer_code(char* text);

// One cell, absolute coordinates; writes beyond the last cell are dropped.
void put_cell(int column, int row, uint8_t character, uint8_t attribute);
uint8_t cell_char(int column, int row);
uint8_t cell_attr(int column, int row);
