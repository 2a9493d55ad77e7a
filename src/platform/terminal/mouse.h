// The mouse driver: reset, motion counters since the last read, presses per button.
#pragma once

#include <cstdint>

constexpr int MOUSE_LEFT = 0;
constexpr int MOUSE_RIGHT = 1;
constexpr int MOUSE_MIDDLE = 2;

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

// Fed by the terminal back end and by tests.
void mouse_add_motion(int dx, int dy);
void mouse_add_press(int button);
// Headless: whether a driver is present.
void headless_set_mouse(bool present);
