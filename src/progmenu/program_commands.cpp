/*
 * Each function here has an empty body and does nothing.
 */
#include "progmenu/program_commands.h"

void run_program_command() {}

void run_program_from_list() {}

void dos_shell() {}

void show_dos_screen() {}

void edit_program_menu() {}
