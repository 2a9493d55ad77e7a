// The real terminal back end, used by video, keyboard and mouse; nothing outside
// platform/ calls it.
#pragma once

#include <cstdint>

// Raw mode, alternate screen, restore on every way out. False without a terminal.
bool terminal_open();
void terminal_close();
// True when the terminal shows fewer than 8 colours or NO_COLOR is set.
bool terminal_is_monochrome();
// Sends the cells that differ from what the terminal shows, then places the cursor
// (a row off the screen hides it).
void terminal_present(const uint8_t* cells, int cursor_col, int cursor_row, int code_page);
// Forgets what the terminal shows, so the next present sends every cell.
void terminal_invalidate();
// Waits up to timeout_ms for input and turns it into keys and mouse events.
void terminal_wait_input(int timeout_ms);
void terminal_set_mouse_tracking(bool on);
// True when a mouse can be used on this terminal.
bool terminal_mouse_usable();
// The DOS screen: the normal screen, keys read one by one without echo.
void terminal_enter_dos_screen();
void terminal_leave_dos_screen();
// Around a child on the DOS screen: the mode found at start for the child, and the DOS
// screen's own mode again afterwards, whatever the child left.
void terminal_hand_to_child();
void terminal_take_back_from_child();
// Rings the terminal's bell.
void terminal_beep();
