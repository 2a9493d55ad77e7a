#include "platform/terminal/keyboard.h"

#include "platform/terminal/clock.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/video.h"

namespace {

// One keyboard for both back ends.
KeyboardState keyboard;

// Runs the actions at the front, so that what a test scheduled happens before the key.
void run_front_actions() {
    std::deque<QueuedKey>& queue = keyboard.queue;
    while (!queue.empty() && queue.front().action) {
        auto action = std::move(queue.front().action);
        queue.pop_front();
        action();
    }
}

// Milliseconds until the next BIOS tick (one tick is about 54.9 ms).
constexpr int TICK_WAIT_MS = 55;

} // namespace

void KeyboardState::reset() {
    *this = KeyboardState{};
}

KeyboardState& keyboard_state() {
    return keyboard;
}

void key_queue_push(KeyboardState& target, Key key) {
    target.queue.push_back({key, {}});
}

void key_queue_push(Key key) {
    key_queue_push(keyboard, key);
}

void key_refused(KeyboardState& target) {
    ++target.refused_keys;
    if (video_terminal_active()) {
        terminal_beep();
    }
}

int refused_key_count() {
    return keyboard.refused_keys;
}

Key bios_read_key() {
    std::deque<QueuedKey>& queue = keyboard.queue;
    for (;;) {
        run_front_actions();
        if (!queue.empty()) {
            Key key = queue.front().key;
            queue.pop_front();
            return key;
        }
        bios_wait_input();
    }
}

bool bios_key_waiting() {
    const std::deque<QueuedKey>& queue = keyboard.queue;
    if (queue.empty() && video_terminal_active()) {
        terminal_wait_input(0);
    }
    // A scripted action stands for time passing: the keys behind it are not typed yet.
    return !queue.empty() && !queue.front().action;
}

void bios_wait_input() {
    run_front_actions();
    if (!keyboard.queue.empty()) {
        return;
    }
    if (!video_terminal_active()) {
        headless_dump_screen("The key queue ran dry; the screen was:");
        throw KeyQueueExhausted{};
    }
    run_elapsed_ticks();
    video_flush();
    terminal_wait_input(TICK_WAIT_MS);
}

void headless_push_char(uint8_t ch) {
    key_queue_push({ch, 0});
}

void headless_push_text(const char* text) {
    for (; *text; ++text) {
        key_queue_push(char_key(*text));
    }
}

void headless_push_key(Key key) {
    key_queue_push(key);
}

void headless_push_action(std::function<void()> action) {
    keyboard.queue.push_back({{}, std::move(action)});
}

void headless_push_pause() {
    headless_push_action([] {});
}

void headless_clear_keys() {
    keyboard.queue.clear();
}

int headless_keys_left() {
    int count = 0;
    for (const auto& entry : keyboard.queue) {
        count += entry.action ? 0 : 1;
    }
    return count;
}
