#include "frame/pending_commands.h"

void show_about_box() {}
void update_disk() {}
void optimize_database() {}
void find_place() {}
void change_drive() {}
void set_default_drive() {}
void toggle_clock() {}
void toggle_black_desktop() {}
void toggle_save_on_exit() {}
void toggle_mouse() {}
void set_mouse_h_resolution() {}
void set_mouse_v_resolution() {}
