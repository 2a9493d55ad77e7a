#include "platform/terminal/mouse.h"

#include "platform/terminal/terminal.h"
#include "platform/terminal/video.h"

#include <cstdint>

namespace {

MouseState mouse;

int16_t clamp16(int64_t value) {
    if (value > INT16_MAX) {
        return INT16_MAX;
    }
    if (value < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<int16_t>(value);
}

bool is_button(int button) {
    return button >= 0 && button < MOUSE_BUTTONS;
}

} // namespace

void MouseState::reset() {
    *this = MouseState{};
}

MouseState& mouse_state() {
    return mouse;
}

bool mouse_vector_installed() {
    if (video_headless_active()) {
        return mouse.headless_present;
    }
    return terminal_mouse_usable();
}

uint16_t mouse_reset() {
    mouse.motion_x = 0;
    mouse.motion_y = 0;
    for (uint16_t& count : mouse.presses) {
        count = 0;
    }
    return mouse_vector_installed() ? 0xFFFF : 0;
}

void mouse_read_motion(int16_t& dx, int16_t& dy) {
    dx = clamp16(mouse.motion_x);
    dy = clamp16(mouse.motion_y);
    mouse.motion_x = 0;
    mouse.motion_y = 0;
}

uint16_t mouse_button_presses(int button) {
    if (!is_button(button)) {
        return 0;
    }
    uint16_t count = mouse.presses[button];
    mouse.presses[button] = 0;
    return count;
}

void mouse_set_tracking(bool on) {
    if (video_terminal_active()) {
        terminal_set_mouse_tracking(on);
    }
}

// The counters are read as 16-bit values, so they are held in that range: motion that
// nobody reads for a long time saturates instead of overflowing.
void mouse_add_motion(MouseState& target, int dx, int dy) {
    target.motion_x = clamp16(int64_t{target.motion_x} + dx);
    target.motion_y = clamp16(int64_t{target.motion_y} + dy);
}

void mouse_add_motion(int dx, int dy) {
    mouse_add_motion(mouse, dx, dy);
}

void mouse_add_press(MouseState& target, int button) {
    if (is_button(button)) {
        ++target.presses[button];
    }
}

void mouse_add_press(int button) {
    mouse_add_press(mouse, button);
}

void headless_set_mouse(bool present) {
    mouse.headless_present = present;
}
