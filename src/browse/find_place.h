// Find place: the catalogued disk with the least free space that still holds a given
// amount, then on request the next larger one. Only the catalogue is read.
#pragma once

#include <cstdint>

#include "tui/dialogs.h"

// Menu command: asks for the kilobytes needed (1 to 9999) and proposes disks.
void find_place();
// Proposes disks for `kilobytes` until the user ends or no disk is left.
void find_place(int32_t kilobytes);
// The proposal window: FIRST for " ~Next ", SECOND for " ~End ", Esc or no memory for the
// window.
PairAnswer show_suggestion(const char* comment, const char* disk_id, uint32_t free_bytes);
