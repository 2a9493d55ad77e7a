// Keys from the keyboard or the mouse, one Key a call.
#pragma once

#include "platform/terminal/key.h"

using KeyReader = Key (*)();
// Where read_key takes its keys from; changed by read_keys_from_keyboard and
// select_key_source.
extern const KeyReader& key_source;

// The next key from the current source (keyboard, or keyboard and mouse).
Key read_key();
Key read_key_keyboard();
Key read_key_mouse();
// Throws away mouse presses and motion that happened before now (mouse active only).
void flush_mouse();
// True when a key is waiting (the dialogs throw away keys typed in advance).
bool key_waiting();
// Makes the key source follow settings.mouse_active.
void select_key_source();
// The keyboard alone, as at start.
void read_keys_from_keyboard();
