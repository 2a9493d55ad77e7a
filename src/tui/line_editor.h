// The one-line editor in a small box in the middle of the screen.
#pragma once

#include <cstdint>

constexpr int16_t MAX_EDIT_LEN = 64;

// 1 on Enter (text holds the result, at most max_len characters), 0 on Esc (text
// unchanged). any_char 0 accepts only A-Z, a-z and 0-9.
int16_t edit_line(char* text, int16_t max_len, const char* prompt, int16_t any_char);
// Removes leading and trailing blanks in place.
void trim_spaces(char* text);
// Turns a to z into A to Z in place; every other byte, Polish letters included, stays.
void to_upper_ascii(char* text);
