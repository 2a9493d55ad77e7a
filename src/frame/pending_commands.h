// Menu commands whose work comes with later parts of the program. Each does nothing yet.
#pragma once

void run_program_command();
void dos_shell();
void show_dos_screen();
void show_about_box();
void edit_program_menu();
void change_drive();
void set_default_drive();
void toggle_clock();
void toggle_black_desktop();
void toggle_save_on_exit();
void toggle_mouse();
void set_mouse_h_resolution();
void set_mouse_v_resolution();
