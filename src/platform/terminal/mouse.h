// The mouse driver: reset, motion counters since the last read, presses per button.
#pragma once

#include <cstdint>

constexpr int MOUSE_LEFT = 0;
constexpr int MOUSE_RIGHT = 1;
constexpr int MOUSE_MIDDLE = 2;
constexpr int MOUSE_BUTTONS = 3;

// A mouse driver's state: motion and presses counted since they were last read.
struct MouseState {
    bool headless_present = false; // headless: whether a driver answers
    int motion_x = 0;
    int motion_y = 0;
    uint16_t presses[MOUSE_BUTTONS] = {};

    // Back to the state at start: no driver headless, nothing counted.
    void reset();
};

// The program's mouse: the one the driver calls below read, fed by the terminal back end
// and by tests.
MouseState& mouse_state();

// Whether a driver is hooked in at all (the interrupt vector test).
bool mouse_vector_installed();
// 0xFFFF when a driver answers.
uint16_t mouse_reset();
// Motion in mouse counts since the last call, signed.
void mouse_read_motion(int16_t& dx, int16_t& dy);
// Presses of the button since the last call for that button.
uint16_t mouse_button_presses(int button);
// Mouse tracking of the terminal on or off (while the mouse is in use).
void mouse_set_tracking(bool on);

// Fed by the terminal back end and by tests; without a mouse, the program's.
void mouse_add_motion(MouseState& mouse, int dx, int dy);
void mouse_add_motion(int dx, int dy);
void mouse_add_press(MouseState& mouse, int button);
void mouse_add_press(int button);
// Headless: whether a driver is present.
void headless_set_mouse(bool present);
