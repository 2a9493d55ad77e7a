// The sink that puts decoded terminal input where the program reads it: the BIOS key
// queue and the mouse driver's counters.
#pragma once

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"

inline KeyDecoderSink input_queues() {
    return {&keyboard_state(), &mouse_state()};
}
