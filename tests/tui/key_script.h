// Key scripts for the headless queue: characters as they are, extended keys as ext(scan).
#pragma once

#include "platform/keyboard.h"

#include <cstdint>
#include <vector>

constexpr int ext(uint8_t scan) {
    return scan << 8;
}

inline void push_keys(const std::vector<int>& keys) {
    for (int key : keys) {
        if (key >= 0x100) {
            headless_push_scan(static_cast<uint8_t>(key >> 8));
        } else {
            headless_push_char(static_cast<uint8_t>(key));
        }
    }
}
