// Menu commands whose work comes with later parts of the program. Each does nothing yet.
#pragma once

void update_disk();
void optimize_database();
void find_place();
