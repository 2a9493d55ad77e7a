// The About box's eleven lines and its hidden message, as the program stores them.
#pragma once

#include <cstdint>

constexpr int ABOUT_LINE_COUNT = 11;
constexpr int ABOUT_LINE_SIZE = 67;
constexpr int ABOUT_MESSAGE_SIZE = 77;
constexpr uint8_t ABOUT_KEY_START = 0xA7;

extern const uint8_t about_lines[ABOUT_LINE_COUNT][ABOUT_LINE_SIZE];
extern const uint8_t about_hidden_message[ABOUT_MESSAGE_SIZE];
