// Placeholder terminal back end: no terminal is taken over yet.
#include "platform/terminal.h"

bool terminal_open() {
    return false;
}
void terminal_close() {}
bool terminal_is_monochrome() {
    return false;
}
void terminal_present(const uint8_t*, int, int, int) {}
void terminal_invalidate() {}
void terminal_wait_input(int) {}
void terminal_set_mouse_tracking(bool) {}
bool terminal_mouse_usable() {
    return false;
}
void terminal_enter_dos_screen() {}
void terminal_leave_dos_screen() {}
