#include "tui/input.h"

#include "platform/terminal/keyboard.h"
#include "platform/terminal/mouse.h"
#include "settings/settings.h"
#include "tui/text_ui.h"

#include <cstdlib>

namespace {

KeyInput& input() {
    return text_ui().input;
}

// A BIOS key as the program reads it: a key with a character drops its scan code.
Key program_key(Key bios_key) {
    return bios_key.extended() ? bios_key : Key{bios_key.ascii, 0};
}

int16_t saturating_add(int16_t sum, int16_t delta) {
    int total = sum + delta;
    return static_cast<int16_t>(total > 32767 ? 32767 : (total < -32768 ? -32768 : total));
}

} // namespace

KeyReader key_source() {
    return input().source;
}

void read_keys_from_keyboard() {
    input().source = read_key_keyboard;
}

Key read_key() {
    return key_source()();
}

Key read_key_keyboard() {
    return program_key(bios_read_key());
}

Key read_key_mouse() {
    int16_t& motion_sum_x = input().motion_sum_x;
    int16_t& motion_sum_y = input().motion_sum_y;
    for (;;) {
        // Taking in what arrived first lets motion and presses go before the keys behind them.
        bool key_ready = bios_key_waiting();
        int16_t dx = 0;
        int16_t dy = 0;
        mouse_read_motion(dx, dy);
        motion_sum_x = saturating_add(motion_sum_x, dx);
        motion_sum_y = saturating_add(motion_sum_y, dy);
        if (std::abs(motion_sum_x) > settings.mouse_h_resolution) {
            Key key = motion_sum_x > 0 ? KEY_RIGHT : KEY_LEFT;
            motion_sum_x = motion_sum_y = 0;
            return key;
        }
        if (std::abs(motion_sum_y) > settings.mouse_v_resolution) {
            Key key = motion_sum_y > 0 ? KEY_DOWN : KEY_UP;
            motion_sum_x = motion_sum_y = 0;
            return key;
        }
        if (mouse_button_presses(MOUSE_LEFT)) {
            return KEY_ENTER;
        }
        if (mouse_button_presses(MOUSE_RIGHT)) {
            return KEY_ESC;
        }
        if (mouse_button_presses(MOUSE_MIDDLE)) {
            return KEY_F10;
        }
        if (key_ready) {
            return program_key(bios_read_key());
        }
        // Sleeps in poll() until input or the next tick, so the loop never spins.
        bios_wait_input();
    }
}

void flush_mouse() {
    if (!settings.mouse_active) {
        return;
    }
    int16_t dx = 0;
    int16_t dy = 0;
    mouse_button_presses(MOUSE_LEFT);
    mouse_button_presses(MOUSE_RIGHT);
    mouse_read_motion(dx, dy);
}

bool key_waiting() {
    return bios_key_waiting();
}

void select_key_source() {
    input().source = settings.mouse_active ? read_key_mouse : read_key_keyboard;
    mouse_set_tracking(settings.mouse_active);
}
