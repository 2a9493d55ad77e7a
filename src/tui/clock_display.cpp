#include "tui/clock_display.h"

#include "platform/terminal/video.h"
#include "settings/settings.h"
#include "tui/screen.h"
#include "tui/text_ui.h"

#include <cstring>

namespace {

// Row 0, column 71: right of the menu bar, which stops at column 70.
constexpr int CLOCK_OFFSET = (0 * VIDEO_COLS + 71) * 2;
// Every ninth tick, about twice a second.
constexpr uint8_t TICKS_PER_UPDATE = 9;
// Ticks in a minute times 16 (1092.375 x 16), so that whole numbers suffice.
constexpr uint32_t SIXTEENTH_TICKS_PER_MINUTE = 17478;

ClockDisplayState& clock() {
    return text_ui().clock;
}

void put_two_digits(char* out, uint32_t value) {
    out[0] = static_cast<char>('0' + value / 10 % 10);
    out[1] = static_cast<char>('0' + value % 10);
}

// Runs inside the timer tick: reads the tick count and writes its own cells only, and
// always passes the tick on.
void clock_tick() {
    ClockDisplayState::Block& block = clock().block;
    if (--block.countdown == 0) {
        block.countdown = TICKS_PER_UPDATE;
        char text[CLOCK_CELLS + 1];
        format_clock(bios_tick_count(), text);
        for (size_t i = 0; i < CLOCK_CELLS; ++i) {
            block.cells[i * 2] = static_cast<uint8_t>(text[i]);
        }
        std::memcpy(block.screen + CLOCK_OFFSET, block.cells, sizeof block.cells);
    }
    block.previous();
}

} // namespace

void format_clock(uint32_t ticks, char out[9]) {
    uint32_t sixteenths = ticks * 16;
    uint32_t minutes = sixteenths / SIXTEENTH_TICKS_PER_MINUTE;
    uint32_t rest = sixteenths % SIXTEENTH_TICKS_PER_MINUTE;
    // Just before midnight the hour can read 24 until the BIOS resets the count.
    put_two_digits(out, minutes / 60);
    out[2] = ':';
    put_two_digits(out + 3, minutes % 60);
    out[5] = '.';
    put_two_digits(out + 6, rest * 60 / SIXTEENTH_TICKS_PER_MINUTE);
    out[8] = 0;
}

void install_clock() {
    // A second hook would make the clock its own previous handler and never end a tick.
    ClockDisplayState& state = clock();
    if (!settings.clock_active || state.installed) {
        return;
    }
    ClockDisplayState::Block& block = state.block;
    if (!state.block_ready) {
        for (size_t i = 0; i < CLOCK_CELLS; ++i) {
            block.cells[i * 2] = ' ';
            block.cells[i * 2 + 1] = ui_attr(UiAttr::BAR);
        }
        block.screen = video_memory();
        block.countdown = TICKS_PER_UPDATE;
        state.block_ready = true;
    }
    block.previous = get_tick_vector();
    set_tick_vector(clock_tick);
    state.installed = true;
}

void remove_clock() {
    if (settings.clock_active) {
        unhook_clock();
    }
}

void unhook_clock() {
    ClockDisplayState& state = clock();
    if (state.installed) {
        set_tick_vector(state.block.previous);
        state.installed = false;
    }
}
