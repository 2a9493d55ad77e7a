// The text screen: 80 x 25 cells of (character, attribute), the hardware cursor and the
// DOS screen behind the program's own. Two back ends serve it: the real terminal and a
// headless one for tests.
#pragma once

#include <cstdint>

constexpr int VIDEO_COLS = 80;
constexpr int VIDEO_ROWS = 25;
constexpr int VIDEO_BYTES = VIDEO_COLS * VIDEO_ROWS * 2;
constexpr int VIDEO_MODE_COLOUR = 3;
constexpr int VIDEO_MODE_MONO = 7;

// Screen memory: byte r * 160 + c * 2 is the character of column c, row r; the next byte
// its attribute. Writes show at the next flush.
uint8_t* video_memory();

int video_get_mode();
int video_get_page();
// Clears the screen memory and resets the cursor, like the BIOS mode set.
void video_set_mode(int mode);
void video_select_page(int page);

// The cursor position; row 25 (or anything off the screen) hides it.
void video_get_cursor(int& col, int& row);
void video_set_cursor(int col, int row);
uint16_t video_get_cursor_shape();
void video_set_cursor_shape(uint16_t shape);

// Code page whose Polish letter positions the terminal shows as Polish letters
// (0 none, 1 DHN, 2 Mazovia, 3 Latin 2).
void video_set_code_page(int code_page);

// Sends what changed to the terminal now.
void video_flush();
// Sends at most every 30 ms; called from long work so progress windows are seen.
void video_flush_if_due();

// Leaves the program's screen for the DOS screen (the terminal's normal screen) and comes
// back, redrawing every cell.
void video_enter_dos_screen();
void video_leave_dos_screen();
// DOS standard output while the DOS screen shows. Headless: written into the screen
// memory from the cursor on, as the BIOS teletype does.
void video_write_console(const char* text);

// Back ends. The terminal one fails (false) without a terminal on stdin and stdout; the
// headless one starts from the screen's state at start, every cell blank.
bool video_open_terminal();
void video_close_terminal();
bool video_terminal_active();
void video_open_headless(bool monochrome = false);
void video_close_headless();
bool video_headless_active();

// Headless only: a text dump of the program's screen, one line per row.
void headless_dump_screen(const char* why);
