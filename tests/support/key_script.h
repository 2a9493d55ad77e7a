// Key scripts for the headless queue: characters as they are, extended keys as ext(scan).
// Keys are either typed in advance (waiting in the queue before the program asks) or typed
// one at a time while the program waits, so that dialogs which throw away keys typed in
// advance still get theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int ext(uint8_t scan) {
    return scan << 8;
}

void push_keys(const std::vector<int>& keys);

void type_key(int key);
void type_text(const std::string& text);
void type_scan(uint8_t scan, int times = 1);
