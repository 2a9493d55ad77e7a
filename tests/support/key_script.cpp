#include "support/key_script.h"

#include "platform/keyboard.h"

namespace {

void push_key(int key) {
    if (key >= 0x100) {
        headless_push_scan(static_cast<uint8_t>(key >> 8));
    } else {
        headless_push_char(static_cast<uint8_t>(key));
    }
}

} // namespace

void push_keys(const std::vector<int>& keys) {
    for (int key : keys) {
        push_key(key);
    }
}

void type_key(int key) {
    headless_push_pause();
    push_key(key);
}

void type_text(const std::string& text) {
    for (char c : text) {
        type_key(static_cast<uint8_t>(c));
    }
}

void type_scan(uint8_t scan, int times) {
    for (int i = 0; i < times; ++i) {
        type_key(ext(scan));
    }
}
