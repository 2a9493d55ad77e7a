// The program menu: running its programs, the DOS shell and screen, and its editor.
#pragma once

// Execute (F3 in the menu bar).
void run_program_command();
// F3 in the lists.
void run_program_from_list();
void dos_shell();
void show_dos_screen();
// Config > Modify program menu.
void edit_program_menu();
