#include "frame/pending_commands.h"

void show_about_box() {}
void update_disk() {}
void optimize_database() {}
void find_place() {}
