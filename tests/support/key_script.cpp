/*
 * Fills the headless key queue from key lists and texts: push_keys leaves its keys waiting in
 * advance, while the typing functions put a pause before each key.
 */
#include "support/key_script.h"

#include "platform/terminal/keyboard.h"

void push_keys(const std::vector<Key>& keys) {
    for (Key key : keys) {
        headless_push_key(key);
    }
}

void type_key(Key key) {
    headless_push_pause();
    headless_push_key(key);
}

void type_text(const std::string& text) {
    for (char c : text) {
        type_key(char_key(c));
    }
}

void type_key_times(Key key, int times) {
    for (int i = 0; i < times; ++i) {
        type_key(key);
    }
}

std::string key_text(Key key) {
    return "{" + std::to_string(key.ascii) + ", " + std::to_string(key.scan) + "}";
}
