// The keyboard of the BIOS: every key is a scan code and an ASCII code, with ASCII 0 for
// extended keys. Waiting for a key runs the tick handlers and flushes the screen.
#pragma once

#include "platform/terminal/key.h"

#include <cstdint>
#include <deque>
#include <functional>

// One entry of the key queue; a headless entry may carry an action instead of a key.
struct QueuedKey {
    Key key;
    std::function<void()> action;
};

// A keyboard's state: the keys (and scripted actions) not read yet, and the typed
// characters refused.
struct KeyboardState {
    std::deque<QueuedKey> queue;
    int refused_keys = 0;

    // Back to the state at start: nothing waiting, nothing refused.
    void reset();
};

// The program's keyboard: the one the BIOS calls below read, fed by the terminal back end
// and by tests.
KeyboardState& keyboard_state();

// Blocks until a key arrives. Never spins: sleeps in poll() until input or the next tick.
Key bios_read_key();
// Zero-timeout test for a waiting key; takes in whatever input has arrived.
bool bios_key_waiting();
// Waits until input arrives or the next tick is due (running the tick handlers and
// flushing the screen). Headless: throws KeyQueueExhausted when nothing is left.
void bios_wait_input();

// Fed by the terminal back end and by tests; without a keyboard, the program's.
void key_queue_push(KeyboardState& keyboard, Key key);
void key_queue_push(Key key);
// A typed character that the code page cannot hold: nothing reaches the program, the
// terminal beeps. Counted, so tests can see the refusal.
void key_refused(KeyboardState& keyboard);
int refused_key_count();

// Headless back end: a scripted queue. A read that finds it empty dumps the screen and
// throws KeyQueueExhausted, so that a test fails at once instead of waiting forever.
struct KeyQueueExhausted {};
void headless_push_char(uint8_t ch);
void headless_push_text(const char* text);
void headless_push_key(Key key);
// Runs when the program waits for the key behind it (a key-waiting test does not run it).
void headless_push_action(std::function<void()> action);
// The keys pushed after a pause are typed only once the program waits for a key, so a
// dialog that throws away keys typed in advance keeps them.
void headless_push_pause();
void headless_clear_keys();
int headless_keys_left();
