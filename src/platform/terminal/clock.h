// The BIOS tick count, the timer-tick vector and the date.
#pragma once

#include <cstdint>

constexpr uint32_t TICKS_PER_DAY = 1573040;

uint32_t bios_tick_count();

// The timer-tick vector. The handler installed here runs once per elapsed tick while the
// program waits for a key; it must chain to the handler it replaced.
using TickHandler = void (*)();
// What the vector holds while nobody hooked it: a handler that does nothing.
void no_tick_handler();

// The clock's state: the tick vector, the last tick the handlers ran for, and the tick
// count a headless test fixed.
struct ClockState {
    TickHandler tick_vector = no_tick_handler;
    bool headless_fixed = false;
    uint32_t headless_ticks = 0;
    uint32_t last_run_tick = 0;
    bool last_run_valid = false;

    // Back to the state at start: the vector empty, the host's own tick count.
    void reset();
};
ClockState& clock_state();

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
