// The program menu window: System / Execute runs an entry, Config / Modify program menu
// edits the list. Both add with F7 and delete with F8.
#pragma once

#include <cstdint>

constexpr int PROGRAM_MENU_RUN = 0;
constexpr int PROGRAM_MENU_EDIT = 1;

// The highlighted entry, kept between openings of the window.
extern int16_t selected_program;

void program_menu(int mode);
// System / Execute, also F3 in the main menu and in the lists.
void execute_program();
// Config / Modify program menu.
void modify_program_menu();
