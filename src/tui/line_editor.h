// The one-line editor in a small box in the middle of the screen.
#pragma once

#include <cstdint>

constexpr int16_t MAX_EDIT_LEN = 64;

// True on Enter (text holds the result, at most max_len characters), false on Esc (text
// unchanged). Without any_char only A-Z, a-z and 0-9 are taken.
bool edit_line(char* text, int16_t max_len, const char* prompt, bool any_char);
