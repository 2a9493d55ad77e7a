// The Config and Mouse menu commands that change a setting. Each takes effect at once on
// the screen; the menu writes the new values into its item texts when the command returns.
#pragma once

#include <cstdint>

void change_drive();
void change_default_drive();
void toggle_clock();
void toggle_black_desktop();
void toggle_save_on_exit();
void toggle_mouse();
void set_h_resolution();
void set_v_resolution();

// Asks for a number from 1 to `maximum`; `value` changes only when the answer is in range
// (anything else gets "The range of this value is 1.." and the maximum).
void ask_number_in_range(const char* prompt, int16_t& value, int16_t maximum);
