// ASCII text helpers. Only a to z change case: Polish letters and every other byte above
// 127 stay as they are, whatever the code page.
#pragma once

#include <cstdint>
#include <string>

constexpr char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Turns a to z into A to Z in place.
void to_upper_ascii(char* text);
std::string to_upper_ascii(std::string text);
// Equal but for the case of a to z.
bool equal_ignoring_ascii_case(const char* a, const char* b);
// Removes leading and trailing blanks in place.
void trim_spaces(char* text);
// The value of the decimal digits at the start of the text, 0 when there are none; once past
// `ceiling` it stays there, so no run of digits overflows.
uint32_t leading_number(const char* text, uint32_t ceiling);
