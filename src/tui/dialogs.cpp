#include "tui/dialogs.h"

#include "platform/base/ascii_text.h"
#include "platform/terminal/keyboard.h"
#include "settings/settings.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/text_ui.h"
#include "tui/window.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int16_t DIALOG_TOP = 10;
constexpr int16_t DIALOG_BOTTOM = 14;
constexpr int16_t BUTTON_ROW = 3;
constexpr int MAX_BUTTONS = 5;
constexpr int MAX_BUTTON_TEXT = 39;
constexpr int16_t HINT_COLUMN = 20;
// The status field on the bottom bar; its first letter is W while WAIT shows.
constexpr int16_t STATUS_ROW = 23;
constexpr int16_t STATUS_COLUMN = 72;
constexpr int16_t STATUS_LETTER_COLUMN = STATUS_COLUMN + 1;

// A message box is L + 4 columns wide, so 76 characters fill the screen and its five rows
// fill save_areas().dialog exactly. The choice dialogs are W + 7 columns wide but centred as if
// W + 4, so W = 71 is the widest that keeps the right border on column 79 (and 5 x 78 cells
// stay inside the save area). Longer texts are cut to these lengths, since anything wider
// would write past the screen edge and past the end of the save area.
constexpr int MESSAGE_LINE_MAX = 76;
// Below four characters the " Enter " button would stick out of the box and stay on the
// screen after it closes.
constexpr int MESSAGE_LINE_MIN = 4;
// Keeps W = T + 2 within ASK_LINE_MAX; buttons that would not fit are left out.
constexpr int BUTTONS_TOTAL_MAX = ASK_LINE_MAX - 2;

// Each pair's two buttons, in the order of ButtonPair.
constexpr std::array<std::array<const char*, 2>, BUTTON_PAIR_COUNT> PAIR_TEXTS = {{
    {" ~Yes ", " ~No "},
    {" Con~tinue ", " ~Cancel "},
    {" ~Register and overwite old", " ~Cancel "},
    {" ~Register ", " ~Cancel "},
    {" Change ~disk ", " ~Cancel "},
    {" ~Repeat ", " ~Cancel "},
    {" ~List ", " ~Cancel "},
    {" ~No ", " ~Yes "},
    {" ~Next ", " ~End "},
}};
static_assert(std::ranges::all_of(PAIR_TEXTS, [](const auto& pair) { return pair[0] && pair[1]; }),
              "every button pair has its two texts");

constexpr const char* MAIN_HINTS = "         F3 Execute    F10 Quit";
constexpr const char* QUIT_HINT = "                       F10 Quit";
constexpr const char* NO_HINTS = "                               ";

struct Button {
    char text[MAX_BUTTON_TEXT + 1];
    int16_t length;
    int16_t hot_index; // -1 when the text has no "~"
    bool is_default;
    int16_t column;
};

char hot_letter(const Button& button) {
    return button.hot_index < 0 ? '\0' : upper_ascii(button.text[button.hot_index]);
}

// Copies a button text from text up to end (or its NUL), taking out the "~" and "@" marks.
// Returns where the copy stopped.
const char* parse_button(const char* text, char end, Button& button) {
    button = {};
    button.hot_index = -1;
    for (; *text && *text != end; ++text) {
        if (*text == '@') {
            button.is_default = true;
        } else if (*text == '~') {
            if (text[1] && text[1] != end && button.length < MAX_BUTTON_TEXT) {
                button.hot_index = button.length;
            }
        } else if (button.length < MAX_BUTTON_TEXT) {
            button.text[button.length++] = *text;
        }
    }
    return text;
}

// s1, s2 and s3 joined into line, cut to at most max characters; returns the length.
int16_t join_line(const char* s1, const char* s2, const char* s3, char* line, int max) {
    line[0] = 0;
    for (const char* part : {s1, s2, s3}) {
        std::strncat(line, part, static_cast<size_t>(max) - std::strlen(line));
    }
    return static_cast<int16_t>(std::strlen(line));
}

// Opens the box on rows 10 to 14 and writes the line in it; returns the caller's window.
WindowRect open_dialog(int16_t left, int16_t right, const char* line) {
    WindowRect saved{};
    clear_hints();
    save_window_rect(saved);
    set_window(left, DIALOG_TOP, right, DIALOG_BOTTOM);
    open_box_in(' ', ui_attr(UiAttr::DIALOG), save_areas().dialog);
    draw_frame(FRAME_DOUBLE, ui_attr(UiAttr::DIALOG));
    goto_xy(2, 1);
    put_text(line, ui_attr(UiAttr::DIALOG));
    return saved;
}

void close_dialog(const WindowRect& saved) {
    close_box_in(save_areas().dialog);
    load_window_rect(saved);
    show_main_hints();
}

void draw_button(const Button& button, uint8_t attribute) {
    goto_xy(button.column, BUTTON_ROW);
    put_text(button.text, attribute);
}

void draw_buttons(const Button* buttons, int count, int focus, bool hot_in_force) {
    for (int i = 0; i < count; ++i) {
        draw_button(buttons[i], ui_attr(UiAttr::DIALOG));
    }
    draw_button(buttons[focus], ui_attr(UiAttr::DIALOG_FOCUS));
    if (!hot_in_force) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (buttons[i].hot_index >= 0) {
            char one[2] = {buttons[i].text[buttons[i].hot_index], 0};
            goto_xy(static_cast<int16_t>(buttons[i].column + buttons[i].hot_index), BUTTON_ROW);
            put_text(one, ui_attr(UiAttr::DIALOG_HOT_LETTER));
        }
    }
}

// With the mouse, motion repeats the arrow keys, so the focus stops at either end instead
// of running round.
int move_focus(int focus, int count, int step) {
    int next = focus + step;
    if (next >= 0 && next < count) {
        return next;
    }
    if (settings.mouse_active) {
        return focus;
    }
    return next < 0 ? count - 1 : 0;
}

// Runs the button loop; returns the index of the chosen button, or -1 for Esc.
int choose_button(const Button* buttons, int count, int focus, bool hot_in_force) {
    for (;;) {
        draw_buttons(buttons, count, focus, hot_in_force);
        Key key = read_key();
        if (key.extended()) {
            if (key == KEY_LEFT) {
                focus = move_focus(focus, count, -1);
            } else if (key == KEY_RIGHT) {
                focus = move_focus(focus, count, 1);
            }
            continue;
        }
        if (key == KEY_ENTER) {
            return focus;
        }
        if (key == KEY_ESC) {
            return -1;
        }
        if (!hot_in_force) {
            continue;
        }
        char typed = upper_ascii(static_cast<char>(key.ascii));
        for (int i = 0; i < count; ++i) {
            if (hot_letter(buttons[i]) != 0 && hot_letter(buttons[i]) == typed) {
                return i;
            }
        }
    }
}

} // namespace

void discard_waiting_keys() {
    while (key_waiting()) {
        read_key();
    }
}

namespace {

void put_hint(const char* text) {
    WindowRect saved{};
    save_window_rect(saved);
    set_window(0, 23, 79, 23);
    goto_xy(HINT_COLUMN, 0);
    put_text(text, ui_attr(UiAttr::BAR));
    load_window_rect(saved);
}

} // namespace

void message_box(const char* s1, const char* s2, const char* s3) {
    char line[MESSAGE_LINE_MAX + 1];
    int16_t length = join_line(s1, s2, s3, line, MESSAGE_LINE_MAX);
    for (; length < MESSAGE_LINE_MIN; ++length) {
        line[length] = ' ';
    }
    line[length] = 0;
    auto left = static_cast<int16_t>((80 - (length + 4)) / 2);
    WindowRect saved = open_dialog(left, static_cast<int16_t>(left + length + 3), line);
    goto_xy(static_cast<int16_t>(length / 2 - 2), BUTTON_ROW);
    put_text(" Enter ", ui_attr(UiAttr::DIALOG_FOCUS));
    // Keys typed while the work went on must not answer a message not yet read.
    discard_waiting_keys();
    for (;;) {
        Key key = read_key();
        if (key == KEY_ENTER || key == KEY_ESC) {
            break;
        }
    }
    discard_waiting_keys();
    close_dialog(saved);
}

void tell_catalogue_changed() {
    message_box(" The catalogue was changed by another program ! ", "", "");
}

PairAnswer ask_pair(const char* s1, const char* s2, const char* s3, ButtonPair pair) {
    char line[ASK_LINE_MAX + 1];
    int16_t length = join_line(s1, s2, s3, line, ASK_LINE_MAX);
    Button buttons[2];
    const auto& texts = PAIR_TEXTS[static_cast<size_t>(pair)];
    parse_button(texts[0], 0, buttons[0]);
    parse_button(texts[1], 0, buttons[1]);
    bool hot_in_force = hot_letter(buttons[0]) != hot_letter(buttons[1]);
    int16_t both = static_cast<int16_t>(buttons[0].length + buttons[1].length + 2);
    int16_t width = length > both ? length : static_cast<int16_t>(both + 2);
    auto left = static_cast<int16_t>((80 - (width + 4)) / 2);
    buttons[0].column = 3;
    buttons[1].column = static_cast<int16_t>(buttons[0].length + 7);
    WindowRect saved = open_dialog(left, static_cast<int16_t>(left + width + 6), line);
    int chosen = choose_button(buttons, 2, 0, hot_in_force);
    close_dialog(saved);
    return chosen == 0 ? PairAnswer::FIRST : PairAnswer::SECOND;
}

int16_t ask_buttons(const char* s1, const char* s2, const char* s3, const char* button_text) {
    char line[ASK_LINE_MAX + 1];
    int16_t length = join_line(s1, s2, s3, line, ASK_LINE_MAX);
    Button buttons[MAX_BUTTONS];
    int count = 0;
    int default_index = 0;
    int16_t total = 1;
    for (const char* p = std::strchr(button_text, '['); p && count < MAX_BUTTONS;
         p = std::strchr(p, '[')) {
        Button& button = buttons[count];
        p = parse_button(p + 1, ']', button);
        if (count > 0 && total + button.length + 1 > BUTTONS_TOTAL_MAX) {
            break;
        }
        total = static_cast<int16_t>(total + button.length + 1);
        if (button.is_default) {
            default_index = count;
        }
        ++count;
    }
    if (count == 0) {
        // Nothing to choose from: answer as Esc would, without showing a box.
        return 1;
    }
    int16_t width = length + 4 > total ? length : static_cast<int16_t>(total + 2);
    auto left = static_cast<int16_t>((80 - (width + 4)) / 2);
    buttons[0].column = static_cast<int16_t>((width - total) / 2 + 3);
    for (int i = 1; i < count; ++i) {
        buttons[i].column = static_cast<int16_t>(buttons[i - 1].column + buttons[i - 1].length + 1);
    }
    WindowRect saved = open_dialog(left, static_cast<int16_t>(left + width + 6), line);
    int chosen = choose_button(buttons, count, default_index, true);
    close_dialog(saved);
    return static_cast<int16_t>((chosen < 0 ? default_index : chosen) + 1);
}

void set_status(StatusIndicator status) {
    WindowRect saved{};
    save_window_rect(saved);
    set_window(0, 0, 79, 24);
    goto_xy(STATUS_COLUMN, STATUS_ROW);
    bool busy = status == StatusIndicator::WAIT;
    uint8_t attribute = busy ? ATTR_WAIT : ui_attr(UiAttr::BAR);
    char text[8] = {static_cast<char>(CH_ARROW_LEFT)};
    std::copy_n(busy ? "WAIT " : "READY", 5, text + 1);
    text[6] = static_cast<char>(CH_ARROW_RIGHT);
    put_text(text, attribute);
    load_window_rect(saved);
}

void show_wait_for_other_program(bool waiting) {
    bool& busy_before = text_ui().busy_before_wait;
    if (waiting) {
        busy_before = cell_char(STATUS_LETTER_COLUMN, STATUS_ROW) == 'W';
        set_status(StatusIndicator::WAIT);
    } else if (!busy_before) {
        set_status(StatusIndicator::READY);
    }
}

void show_main_hints() {
    put_hint(MAIN_HINTS);
}

void show_quit_hint() {
    put_hint(QUIT_HINT);
}

void clear_hints() {
    put_hint(NO_HINTS);
}
