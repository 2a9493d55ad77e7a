// One key as the program reads it: the ASCII code, or 0 and the scan code of an extended
// key. Keys with a character carry no scan code, so Enter typed on the keyboard and Enter
// from the mouse are the same value.
#pragma once

#include "platform/base/ascii_text.h"

#include <cstdint>

struct Key {
    uint8_t ascii = 0;
    uint8_t scan = 0;

    constexpr bool extended() const { return ascii == 0; }
    bool operator==(const Key&) const = default;
};

constexpr Key char_key(char character) {
    return {static_cast<uint8_t>(character), 0};
}
constexpr Key scan_key(uint8_t scan) {
    return {0, scan};
}

// Scan codes of the keys the program uses.
constexpr uint8_t SCAN_F1 = 0x3B;
constexpr uint8_t SCAN_F2 = 0x3C;
constexpr uint8_t SCAN_F3 = 0x3D;
constexpr uint8_t SCAN_F4 = 0x3E;
constexpr uint8_t SCAN_F5 = 0x3F;
constexpr uint8_t SCAN_F6 = 0x40;
constexpr uint8_t SCAN_F7 = 0x41;
constexpr uint8_t SCAN_F8 = 0x42;
constexpr uint8_t SCAN_F9 = 0x43;
constexpr uint8_t SCAN_F10 = 0x44;
constexpr uint8_t SCAN_HOME = 0x47;
constexpr uint8_t SCAN_UP = 0x48;
constexpr uint8_t SCAN_PGUP = 0x49;
constexpr uint8_t SCAN_LEFT = 0x4B;
constexpr uint8_t SCAN_RIGHT = 0x4D;
constexpr uint8_t SCAN_END = 0x4F;
constexpr uint8_t SCAN_DOWN = 0x50;
constexpr uint8_t SCAN_PGDN = 0x51;
constexpr uint8_t SCAN_INS = 0x52;
constexpr uint8_t SCAN_DEL = 0x53;

constexpr Key KEY_BACKSPACE = char_key('\b');
constexpr Key KEY_TAB = char_key('\t');
constexpr Key KEY_ENTER = char_key('\r');
constexpr Key KEY_ESC = char_key('\x1b');
constexpr Key KEY_F1 = scan_key(SCAN_F1);
constexpr Key KEY_F2 = scan_key(SCAN_F2);
constexpr Key KEY_F3 = scan_key(SCAN_F3);
constexpr Key KEY_F4 = scan_key(SCAN_F4);
constexpr Key KEY_F5 = scan_key(SCAN_F5);
constexpr Key KEY_F6 = scan_key(SCAN_F6);
constexpr Key KEY_F7 = scan_key(SCAN_F7);
constexpr Key KEY_F8 = scan_key(SCAN_F8);
constexpr Key KEY_F9 = scan_key(SCAN_F9);
constexpr Key KEY_F10 = scan_key(SCAN_F10);
constexpr Key KEY_HOME = scan_key(SCAN_HOME);
constexpr Key KEY_UP = scan_key(SCAN_UP);
constexpr Key KEY_PGUP = scan_key(SCAN_PGUP);
constexpr Key KEY_LEFT = scan_key(SCAN_LEFT);
constexpr Key KEY_RIGHT = scan_key(SCAN_RIGHT);
constexpr Key KEY_END = scan_key(SCAN_END);
constexpr Key KEY_DOWN = scan_key(SCAN_DOWN);
constexpr Key KEY_PGDN = scan_key(SCAN_PGDN);
constexpr Key KEY_INS = scan_key(SCAN_INS);
constexpr Key KEY_DEL = scan_key(SCAN_DEL);

// PC scan code of Alt+letter (letter in either case), 0 for anything else.
constexpr uint8_t alt_scan_code(char letter) {
    // Alt+letter scan codes follow the keyboard rows, not the alphabet.
    constexpr uint8_t CODES[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    char upper = upper_ascii(letter);
    return upper >= 'A' && upper <= 'Z' ? CODES[upper - 'A'] : 0;
}
// The Alt+letter key; an extended key of scan 0 for anything but a letter.
constexpr Key alt_key(char letter) {
    return scan_key(alt_scan_code(letter));
}
