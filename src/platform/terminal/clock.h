// The BIOS tick count, the timer-tick vector and the date.
#pragma once

#include <cstdint>

constexpr uint32_t TICKS_PER_DAY = 1573040;

uint32_t bios_tick_count();

// The timer-tick vector. The handler installed here runs once per elapsed tick while the
// program waits for a key; it must chain to the handler it replaced.
using TickHandler = void (*)();
TickHandler get_tick_vector();
void set_tick_vector(TickHandler handler);
// Runs the tick handler once for every tick that passed since the last call.
void run_elapsed_ticks();

struct DosDate {
    int year;
    int month;
    int day;
};
DosDate dos_get_date();

// Headless: a fixed tick count, and ticks run by hand.
void headless_set_ticks(uint32_t ticks);
void headless_run_ticks(int count);
