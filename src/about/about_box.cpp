/*
 * Shows a framed box of text lines that are stored XORed with a falling key and decoded on the
 * stack just before drawing. A key loop then waits for Enter or for the whole hidden sequence,
 * which shows one more message and also ends the box. The caller's window rectangle is saved first
 * and loaded again on both ways out.
 */
#include "about/about_box.h"

#include "about/about_texts.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <cstring>

namespace {

constexpr int16_t BOX_LEFT = 4;
constexpr int16_t BOX_TOP = 2;
constexpr int16_t BOX_RIGHT = 75;
constexpr int16_t BOX_BOTTOM = 21;
constexpr int16_t BUTTON_X = 31;
constexpr int16_t BUTTON_Y = 18;

struct Position {
    int16_t x;
    int16_t y;
};

constexpr Position LINE_POSITIONS[ABOUT_LINE_COUNT] = {
    {25, 1},  {17, 3},  {14, 4},  {26, 5}, {12, 7}, {4, 9},
    {22, 11}, {22, 12}, {22, 13}, {5, 15}, {5, 16},
};

// Into `text`, up to and including the first byte that comes out as NUL.
void unscramble(const uint8_t* scrambled, uint8_t* text, int size) {
    // The key falls by one per byte: 0xA7 for the first, 0xA6 for the second. The longest text, 77
    // bytes, ends at 0x5B, so the key never wraps below zero.
    auto key = ABOUT_KEY_START;
    for (int i = 0; i < size; ++i, --key) {
        text[i] = static_cast<uint8_t>(scrambled[i] ^ key);
        if (text[i] == 0) {
            return;
        }
    }
    text[size - 1] = 0; // a text without its end would run off its store
}

const char* text_of(const uint8_t* bytes) {
    return reinterpret_cast<const char*>(bytes);
}

void draw_lines() {
    for (int i = 0; i < ABOUT_LINE_COUNT; ++i) {
        uint8_t line[ABOUT_LINE_SIZE];
        unscramble(about_lines[i], line, ABOUT_LINE_SIZE);
        goto_xy(LINE_POSITIONS[i].x, LINE_POSITIONS[i].y);
        put_text(text_of(line), ui_attr(UiAttr::MENU));
    }
    goto_xy(BUTTON_X, BUTTON_Y);
    put_text(" Enter ", ui_attr(UiAttr::MENU_CURSOR));
}

void show_hidden_message() {
    uint8_t message[ABOUT_MESSAGE_SIZE];
    unscramble(about_hidden_message, message, ABOUT_MESSAGE_SIZE);
    message_box(text_of(message), "", "");
}

} // namespace

void show_about() {
    WindowRect saved{};
    save_window_rect(saved);
    set_window(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM);
    uint8_t* box = open_box(' ', ui_attr(UiAttr::MENU));
    if (!box) {
        message_box("Not enough memory for this option !", "", "");
        load_window_rect(saved);
        return;
    }
    draw_frame(FRAME_DOUBLE, ui_attr(UiAttr::MENU_HOT_LETTER));
    draw_lines();
    // Input from before the box opened is dropped, or an Enter still waiting would close it at
    // once.
    discard_waiting_keys();
    flush_mouse();
    size_t typed = 0; // characters of the hidden sequence typed in a row
    for (;;) {
        Key key = read_key();
        if (key == KEY_ENTER) {
            break;
        }
        // Skipped before the comparison, so an extended key neither advances nor resets the count.
        if (key.extended()) {
            continue;
        }
        // A wrong character starts the count again; it is not taken as a first one.
        typed = key == char_key(ABOUT_HIDDEN_SEQUENCE[typed]) ? typed + 1 : 0;
        // `typed` stays below the sequence length whenever it is used as an index, because
        // reaching that length leaves the loop. "ffloppy" does not match: the second f resets the
        // count to 0 and the l after it is no first letter.
        if (typed == std::strlen(ABOUT_HIDDEN_SEQUENCE)) {
            show_hidden_message();
            break;
        }
    }
    // close_box runs under the rectangle the box was opened with; the caller's comes back only
    // afterwards.
    set_window(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM);
    close_box(box);
    load_window_rect(saved);
}
