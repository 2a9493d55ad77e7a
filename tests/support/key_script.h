// Key scripts for the headless queue. Keys are either typed in advance (waiting in the queue
// before the program asks) or typed one at a time while the program waits, so that dialogs
// which throw away keys typed in advance still get theirs.
#pragma once

#include "platform/terminal/key.h"

#include <ostream>
#include <string>
#include <vector>

void push_keys(const std::vector<Key>& keys);

void type_key(Key key);
void type_text(const std::string& text);
void type_key_times(Key key, int times);

// A key as failure messages show it: {ascii, scan}.
std::string key_text(Key key);
inline void PrintTo(Key key, std::ostream* out) {
    *out << key_text(key);
}
