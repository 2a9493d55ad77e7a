/*
 * Tells the caller whether a key was used up here: true once its command has returned, false for a
 * key left to the caller.
 */
#include "frame/window_keys.h"

#include "progmenu/program_menu.h"
#include "tui/quit_request.h"

bool answer_window_key(Key key) {
    if (key == KEY_F3) {
        execute_program();
        return true;
    }
    if (key == KEY_F10) {
        // The key counts as used whatever the user answers.
        confirm_quit();
        return true;
    }
    return false;
}
