/*
 * Accumulates mouse motion and button presses as they are fed in and hands them out through reads
 * that clear what they return, so nothing is reported twice.
 */
#include "platform/terminal/mouse.h"

#include "platform/terminal/terminal.h"
#include "platform/terminal/video.h"

#include <cstdint>

namespace {

bool headless_present = false;
int motion_x = 0;
int motion_y = 0;
uint16_t presses[3] = {0, 0, 0};

int16_t clamp16(int64_t value) {
    if (value > INT16_MAX) {
        return INT16_MAX;
    }
    if (value < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<int16_t>(value);
}

} // namespace

// With the headless screen active the answer is the flag set by headless_set_mouse; otherwise it
// depends on the terminal.
bool mouse_vector_installed() {
    if (video_headless_active()) {
        return headless_present;
    }
    return terminal_mouse_usable();
}

// Pending motion and presses are dropped even when no driver answers and 0 comes back.
uint16_t mouse_reset() {
    motion_x = 0;
    motion_y = 0;
    presses[0] = presses[1] = presses[2] = 0;
    return mouse_vector_installed() ? 0xFFFF : 0;
}

void mouse_read_motion(int16_t& dx, int16_t& dy) {
    dx = clamp16(motion_x);
    dy = clamp16(motion_y);
    motion_x = 0;
    motion_y = 0;
}

// Reading one button leaves the counts of the other two alone; a number outside 0 to 2 yields 0.
uint16_t mouse_button_presses(int button) {
    if (button < 0 || button > 2) {
        return 0;
    }
    uint16_t count = presses[button];
    presses[button] = 0;
    return count;
}

void mouse_set_tracking(bool on) {
    if (video_terminal_active()) {
        terminal_set_mouse_tracking(on);
    }
}

// The counters are read as 16-bit values, so they are held in that range: motion that
// nobody reads for a long time saturates instead of overflowing.
void mouse_add_motion(int dx, int dy) {
    motion_x = clamp16(int64_t{motion_x} + dx);
    motion_y = clamp16(int64_t{motion_y} + dy);
}

void mouse_add_press(int button) {
    if (button >= 0 && button <= 2) {
        ++presses[button];
    }
}

void headless_set_mouse(bool present) {
    headless_present = present;
}
