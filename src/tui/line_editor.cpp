#include "tui/line_editor.h"

#include "platform/terminal/keyboard.h"
#include "platform/terminal/video.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t EDITOR_TOP = 12;
constexpr int16_t EDITOR_BOTTOM = 14;
constexpr int16_t FIELD_X = 2;
constexpr int16_t FIELD_Y = 1;
// The box is max(prompt, field) + 4 columns wide around column 40; beyond 75 characters it
// would pass column 79, so a longer prompt is cut there.
constexpr int PROMPT_MAX = 75;
// One below the last screen row, 24, so the cursor is out of view.
constexpr int16_t HIDDEN_CURSOR_ROW = 25;

constexpr Key KEY_CTRL_G = char_key('\x07');
// ASCII DEL is a control character too, though it is above the blank.
constexpr uint8_t DELETE_CHAR = 0x7F;

// The text around the insertion point. Both halves stay NUL-terminated.
struct Field {
    char before[MAX_EDIT_LEN + 1];
    char after[MAX_EDIT_LEN + 1];
    int16_t before_length;
    int16_t after_length;
    // The two lengths together never exceed this, and it is at most MAX_EDIT_LEN, so either half
    // can hold the whole text and its NUL.
    int16_t max_len;
    // True until the first editing key. A character typed then replaces the whole offer; a cursor
    // or deleting key keeps it for editing.
    bool first_key;
};

bool accepted(uint8_t key, bool any_char) {
    if (any_char) {
        // The key is unsigned, so bytes from 0x80 up, national letters among them, pass here.
        return key >= ' ' && key != DELETE_CHAR;
    }
    return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
}

// The conversion works on strings, so the character travels as a one-character text.
char internal_char(uint8_t key) {
    char one[2] = {static_cast<char>(key), 0};
    to_internal_code(one);
    return one[0];
}

void fill_field(const Field& field) {
    goto_xy(FIELD_X, FIELD_Y);
    put_repeat(CH_FIELD, ui_attr(UiAttr::EDITOR_FIELD), field.max_len);
}

// The write position is relative to the window, so its corner is added to get screen coordinates.
void place_cursor() {
    const WindowRect& window = current_window();
    video_set_cursor(window.left + where_x(), window.top + where_y());
}

// The cursor goes where the first half ends. One field cell after the text is enough to erase
// with, because a key shortens the text by one character at most; the exception, replacing the
// offer, refills the field in type_char.
void redraw(const Field& field) {
    goto_xy(FIELD_X, FIELD_Y);
    put_text(field.before, ui_attr(UiAttr::EDITOR_TEXT));
    place_cursor();
    put_text(field.after, ui_attr(UiAttr::EDITOR_TEXT));
    if (field.before_length + field.after_length < field.max_len) {
        put_text(CH_FIELD, ui_attr(UiAttr::EDITOR_FIELD));
    }
}

// Takes n characters off the front of the text after the cursor.
void drop_after_front(Field& field, int16_t n) {
    std::memmove(field.after, field.after + n, static_cast<size_t>(field.after_length - n) + 1);
    field.after_length = static_cast<int16_t>(field.after_length - n);
}

// Moves n characters from the end of the text before the cursor to the front of the rest.
void move_left(Field& field, int16_t n) {
    // Opens a gap of n at the front of the second half, then fills it from the end of the first.
    // With "abcd" and "ef", n = 1 gives "abc" and "def".
    std::memmove(field.after + n, field.after, static_cast<size_t>(field.after_length + 1));
    std::memcpy(field.after, field.before + field.before_length - n, static_cast<size_t>(n));
    field.after_length = static_cast<int16_t>(field.after_length + n);
    field.before_length = static_cast<int16_t>(field.before_length - n);
    field.before[field.before_length] = 0;
}

void move_right(Field& field, int16_t n) {
    std::memcpy(field.before + field.before_length, field.after, static_cast<size_t>(n));
    field.before_length = static_cast<int16_t>(field.before_length + n);
    field.before[field.before_length] = 0;
    drop_after_front(field, n);
}

void delete_forward(Field& field) {
    if (field.after_length > 0) {
        drop_after_front(field, 1);
    }
}

void edit_extended(Field& field, Key key) {
    switch (key.scan) {
    case SCAN_DEL:
        delete_forward(field);
        break;
    case SCAN_HOME:
        move_left(field, field.before_length);
        break;
    case SCAN_END:
        move_right(field, field.after_length);
        break;
    case SCAN_LEFT:
        // At the start of the text the minimum is 0 and the move changes nothing.
        move_left(field, std::min<int16_t>(field.before_length, 1));
        break;
    case SCAN_RIGHT:
        move_right(field, std::min<int16_t>(field.after_length, 1));
        break;
    default:
        // Up, Down, PgUp, PgDn, Ins and the function keys leave the offer in place.
        return;
    }
    field.first_key = false;
}

void type_char(Field& field, uint8_t key) {
    char c = internal_char(key);
    if (field.first_key) {
        field.before[0] = c;
        field.before[1] = 0;
        field.before_length = 1;
        field.after[0] = 0;
        field.after_length = 0;
        field.first_key = false;
        // The offer may have covered many cells and redraw clears just one after the text, so the
        // whole field is painted again.
        fill_field(field);
        return;
    }
    // A full field ignores the character; nothing is pushed out at the end.
    if (field.before_length + field.after_length >= field.max_len) {
        return;
    }
    field.before[field.before_length++] = c;
    field.before[field.before_length] = 0;
}

// Handles one key other than Enter and Esc.
void edit_key(Field& field, Key key, bool any_char) {
    if (key.extended()) {
        edit_extended(field, key);
    } else if (key == KEY_BACKSPACE) {
        field.first_key = false;
        if (field.before_length > 0) {
            field.before[--field.before_length] = 0;
        }
    } else if (key == KEY_CTRL_G) {
        field.first_key = false;
        delete_forward(field);
    } else if (accepted(key.ascii, any_char)) {
        type_char(field, key.ascii);
    }
}

} // namespace

bool edit_line(char* text, int16_t max_len, const char* prompt, bool any_char) {
    Field field{};
    field.max_len = std::clamp<int16_t>(max_len, 1, MAX_EDIT_LEN);
    // An offer longer than the field could be neither shown nor held: it is cut.
    while (field.before_length < field.max_len && text[field.before_length]) {
        ++field.before_length;
    }
    std::memcpy(field.before, text, static_cast<size_t>(field.before_length));
    field.first_key = true;

    char shown_prompt[PROMPT_MAX + 1] = {};
    std::strncpy(shown_prompt, prompt, PROMPT_MAX);
    auto prompt_length = static_cast<int16_t>(std::strlen(shown_prompt));

    clear_hints();
    WindowRect saved{};
    save_window_rect(saved);
    int16_t half = static_cast<int16_t>((std::max(prompt_length, field.max_len) + 4) / 2);
    set_window(static_cast<int16_t>(40 - half), EDITOR_TOP, static_cast<int16_t>(40 + half),
               EDITOR_BOTTOM);
    open_box_in(' ', ui_attr(UiAttr::EDITOR_FIELD), save_areas().dialog);
    draw_frame(FRAME_DOUBLE, ui_attr(UiAttr::EDITOR_FIELD));
    const WindowRect& box = current_window();
    goto_xy(static_cast<int16_t>((box.right - box.left) / 2 - prompt_length / 2), 0);
    put_text(shown_prompt, ui_attr(UiAttr::EDITOR_TEXT));
    fill_field(field);
    goto_xy(FIELD_X, FIELD_Y);
    put_text(field.before, ui_attr(UiAttr::EDITOR_OFFERED));
    place_cursor();

    Key key = read_key();
    for (; key != KEY_ENTER && key != KEY_ESC; key = read_key()) {
        edit_key(field, key, any_char);
        redraw(field);
    }

    video_set_cursor(0, HIDDEN_CURSOR_ROW);
    close_box_in(save_areas().dialog);
    load_window_rect(saved);
    if (key == KEY_ENTER) {
        std::memcpy(text, field.before, static_cast<size_t>(field.before_length));
        std::memcpy(text + field.before_length, field.after,
                    static_cast<size_t>(field.after_length + 1));
    }
    show_main_hints();
    return key == KEY_ENTER;
}
