// The keyboard of the BIOS: every key is (scan code << 8) | ASCII code, with ASCII 0 for
// extended keys. Waiting for a key runs the tick handlers and flushes the screen.
#pragma once

#include <cstdint>
#include <functional>

// Blocks until a key arrives. Never spins: sleeps in poll() until input or the next tick.
uint16_t bios_read_key();
// Zero-timeout test for a waiting key; takes in whatever input has arrived.
bool bios_key_waiting();
// Waits until input arrives or the next tick is due (running the tick handlers and
// flushing the screen). Headless: throws KeyQueueExhausted when nothing is left.
void bios_wait_input();

// Fed by the terminal back end and by tests.
void key_queue_push(uint16_t key);

// Headless back end: a scripted queue. A read that finds it empty dumps the screen and
// throws KeyQueueExhausted, so that a test fails at once instead of waiting forever.
struct KeyQueueExhausted {};
void headless_push_char(uint8_t ch);
void headless_push_text(const char* text);
void headless_push_scan(uint8_t scan);
// Runs when the program waits for the key behind it (a key-waiting test does not run it).
void headless_push_action(std::function<void()> action);
// The keys pushed after a pause are typed only once the program waits for a key, so a
// dialog that throws away keys typed in advance keeps them.
void headless_push_pause();
void headless_clear_keys();
int headless_keys_left();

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

// PC scan code of Alt+letter (letter in either case), 0 for anything else.
uint8_t alt_scan_code(char letter);
