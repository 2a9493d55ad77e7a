// The on-screen clock at row 0, columns 71 to 78, driven by the timer tick.
#pragma once

#include "platform/terminal/clock.h"

#include <cstdint>

constexpr int CLOCK_CELLS = 8;

// The clock's part of the text UI's state. The block is prepared at the first installation
// and kept, so the clock keeps its first colours.
struct ClockDisplayState {
    struct Block {
        uint8_t cells[CLOCK_CELLS * 2];
        uint8_t* screen;
        TickHandler previous;
        uint8_t countdown;
    };
    Block block{};
    bool block_ready = false;
    bool installed = false;
};

void install_clock();
void remove_clock();
// Takes the clock off the tick, while it is on it, whatever the setting says.
void unhook_clock();
// The clock text for a tick count: HH:MM.SS (8 characters and a NUL).
void format_clock(uint32_t ticks, char out[9]);
