#include "tui/input.h"

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "settings/settings.h"

#include <cstdlib>

KeyReader key_source = read_key_keyboard;

namespace {

bool scan_pending = false;
int16_t pending_scan = 0;
int16_t motion_sum_x = 0;
int16_t motion_sum_y = 0;

int16_t make_pending(int16_t scan) {
    scan_pending = true;
    pending_scan = scan;
    return 0;
}

// A BIOS key as the key protocol gives it: the character, or 0 with the scan pending.
int16_t deliver_bios_key(uint16_t key) {
    auto character = static_cast<int16_t>(key & 0xFF);
    if (character != 0) {
        return character;
    }
    return make_pending(static_cast<int16_t>(key >> 8));
}

int16_t saturating_add(int16_t sum, int16_t delta) {
    int total = sum + delta;
    return static_cast<int16_t>(total > 32767 ? 32767 : (total < -32768 ? -32768 : total));
}

} // namespace

int16_t get_key() {
    return key_source();
}

int16_t read_key_keyboard() {
    if (scan_pending) {
        scan_pending = false;
        return pending_scan;
    }
    return deliver_bios_key(bios_read_key());
}

int16_t read_key_mouse() {
    if (scan_pending) {
        scan_pending = false;
        return pending_scan;
    }
    for (;;) {
        // Taking in what arrived first lets motion and presses go before the keys behind them.
        bool key_ready = bios_key_waiting();
        int16_t dx = 0;
        int16_t dy = 0;
        mouse_read_motion(dx, dy);
        motion_sum_x = saturating_add(motion_sum_x, dx);
        motion_sum_y = saturating_add(motion_sum_y, dy);
        if (std::abs(motion_sum_x) > settings.mouse_h_resolution) {
            int16_t scan = motion_sum_x > 0 ? SCAN_RIGHT : SCAN_LEFT;
            motion_sum_x = motion_sum_y = 0;
            return make_pending(scan);
        }
        if (std::abs(motion_sum_y) > settings.mouse_v_resolution) {
            int16_t scan = motion_sum_y > 0 ? SCAN_DOWN : SCAN_UP;
            motion_sum_x = motion_sum_y = 0;
            return make_pending(scan);
        }
        if (mouse_button_presses(MOUSE_LEFT)) {
            return 13;
        }
        if (mouse_button_presses(MOUSE_RIGHT)) {
            return 27;
        }
        if (mouse_button_presses(MOUSE_MIDDLE)) {
            return make_pending(SCAN_F10);
        }
        if (key_ready) {
            return deliver_bios_key(bios_read_key());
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
    key_source = settings.mouse_active ? read_key_mouse : read_key_keyboard;
    mouse_set_tracking(settings.mouse_active != 0);
}
