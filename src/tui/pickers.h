// Two small modal pickers: the removable drives in one row, and a vertical list of texts.
#pragma once

#include <cstdint>

// Offers equipment.removable_drives, starting at `start_drive` (or the first drive when it is not
// among them). 1 with the chosen index in `chosen_index`, 0 when the user cancelled.
// Uses save_areas().work, so it needs no memory.
int16_t choose_drive(int16_t start_drive, int16_t& chosen_index);

// A framed list with its top-left corner at screen column x, row y; `items` ends with a
// null entry and `initial` (from 1) is selected first. The chosen number from 1, 0 when
// the user cancelled, -1 when the box could not be saved.
int16_t choose_from_list(int16_t x, int16_t y, int16_t initial, const char* const* items);
