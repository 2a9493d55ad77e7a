// Keys from the keyboard or the mouse: an ASCII code, or 0 followed by a scan code.
#pragma once

#include <cstdint>

using KeyReader = int16_t (*)();
extern KeyReader key_source;

int16_t get_key();
int16_t read_key_keyboard();
int16_t read_key_mouse();
// Throws away mouse presses and motion that happened before now (mouse active only).
void flush_mouse();
// True when a key is waiting (the dialogs throw away keys typed in advance).
bool key_waiting();
// Makes the key source follow settings.mouse_active.
void select_key_source();
