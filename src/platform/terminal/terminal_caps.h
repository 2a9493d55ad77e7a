// What the environment tells about the terminal, as pure functions of the variables so that
// tests can pin them. A null pointer stands for an unset variable.
#pragma once

// Fewer than 8 colours, judged from TERM and COLORTERM, or NO_COLOR set (not empty).
bool terminal_env_monochrome(const char* term, const char* colorterm, const char* no_color);
// The terminal can report a mouse (TERM neither dumb nor linux) and TAMSOLIN_MOUSE is not "0".
bool terminal_env_mouse(const char* term, const char* tamsolin_mouse);
// The terminal has scrolling regions and line insert and delete (DEC VT102 and later, xterm
// and its kin, the Linux console), judged from TERM; an unknown terminal has not.
bool terminal_env_scroll(const char* term);
