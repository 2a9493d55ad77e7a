// Find place: the catalogued disk with the least free space that still holds a given
// amount, then on request the next larger one. Only the catalogue is read.
#pragma once

#include <cstdint>

// Menu command: asks for the kilobytes needed (1 to 9999) and proposes disks.
void find_place();
// Proposes disks for `kilobytes` until the user ends or no disk is left.
void find_place(int32_t kilobytes);
// The proposal window: 1 for " ~Next ", 0 for " ~End ", Esc or no memory for the window.
int16_t show_suggestion(const char* comment, const char* disk_id, uint32_t free_bytes);
