// The program menu window: System / Execute runs an entry, Config / Modify program menu
// edits the list. Both add with F7 and delete with F8.
#pragma once

#include <cstdint>

constexpr int PROGRAM_MENU_RUN = 0;
constexpr int PROGRAM_MENU_EDIT = 1;

// The program menu's state: the highlighted entry, kept between openings of the window.
struct ProgramMenuState {
    int16_t selected = 0;

    // As at start: the first entry.
    void reset() { *this = ProgramMenuState{}; }
};
int16_t selected_program();
void reset_program_menu_state();

void program_menu(int mode);
// System / Execute, also F3 in the main menu and in the lists.
void execute_program();
// Config / Modify program menu.
void modify_program_menu();
