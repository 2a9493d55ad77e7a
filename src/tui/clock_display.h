// The on-screen clock at row 0, columns 71 to 78, driven by the timer tick.
#pragma once

#include <cstdint>

void install_clock();
void remove_clock();
// The clock text for a tick count: HH:MM.SS (8 characters and a NUL).
void format_clock(uint32_t ticks, char out[9]);
