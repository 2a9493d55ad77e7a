// Keys from the keyboard or the mouse, one Key a call.
#pragma once

#include "platform/terminal/key.h"

using KeyReader = Key (*)();

// The next key from the current source (keyboard, or keyboard and mouse).
Key read_key();
Key read_key_keyboard();
Key read_key_mouse();

// The keys' part of the text UI's state: where read_key takes its keys from, and the mouse
// motion summed until it makes an arrow key.
struct KeyInput {
    KeyReader source = read_key_keyboard;
    int16_t motion_sum_x = 0;
    int16_t motion_sum_y = 0;
};
// Where read_key takes its keys from; changed by read_keys_from_keyboard and
// select_key_source.
KeyReader key_source();
// Throws away mouse presses and motion that happened before now (mouse active only).
void flush_mouse();
// True when a key is waiting (the dialogs throw away keys typed in advance).
bool key_waiting();
// Makes the key source follow settings.mouse_active.
void select_key_source();
// The keyboard alone, as at start.
void read_keys_from_keyboard();
