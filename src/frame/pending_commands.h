// Menu commands whose work comes with later parts of the program. Each does nothing yet.
#pragma once

void update_disk();
void find_place();
