#include "tui/screen.h"

#include "platform/terminal/video.h"
#include "settings/settings.h"
#include "tui/text_ui.h"
#include "tui/window.h"

#include <algorithm>
#include <array>

namespace {

constexpr int PALETTE_SET_SIZE = UI_ATTR_COUNT - 1; // every entry but the desktop

constexpr std::array<uint8_t, PALETTE_SET_SIZE> COLOUR_PALETTE = {
    0x30, 0x0F, 0x3E, 0x3F, 0x0F, 0x3E, 0x17, 0x30, 0x1E, 0x17,
    0x6A, 0x1C, 0x4F, 0x70, 0x74, 0x17, 0x47, 0x1E, 0x1C, 0x17};

ScreenState& screen() {
    return text_ui().screen;
}

} // namespace

uint8_t ui_attr(UiAttr entry) {
    return screen().palette[static_cast<size_t>(entry)];
}

void set_ui_attr(UiAttr entry, uint8_t attribute) {
    screen().palette[static_cast<size_t>(entry)] = attribute;
}

void use_colour_palette() {
    std::copy(COLOUR_PALETTE.begin(), COLOUR_PALETTE.end(), screen().palette.begin());
    screen().colour_in_use = true;
}

void use_monochrome_palette() {
    std::copy_n(MONOCHROME_ATTRS.begin(), PALETTE_SET_SIZE, screen().palette.begin());
    screen().colour_in_use = false;
}

bool colour_palette_in_use() {
    return screen().colour_in_use;
}

namespace {

// Frame characters: top-left, horizontal, top-right, vertical, bottom-left, bottom-right.
constexpr char FRAME_CHARS[2][7] = {"\xDA\xC4\xBF\xB3\xC0\xD9", "\xC9\xCD\xBB\xBA\xC8\xBC"};

void put_translated(int16_t x, int16_t y, uint8_t character, uint8_t attribute) {
    const WindowRect& window = screen().window;
    put_cell(window.left + x, window.top + y, output_table(settings.screen_code_page)[character],
             attribute);
}

} // namespace

void put_cell(int column, int row, uint8_t character, uint8_t attribute) {
    // Text past column 79 runs on in screen order; beyond the last cell it is dropped.
    int cell = row * VIDEO_COLS + column;
    if (cell < 0 || cell >= VIDEO_COLS * VIDEO_ROWS) {
        return;
    }
    uint8_t* memory = video_memory();
    memory[static_cast<size_t>(cell) * 2] = character;
    memory[static_cast<size_t>(cell) * 2 + 1] = attribute;
}

uint8_t cell_char(int column, int row) {
    return video_memory()[static_cast<size_t>(row * VIDEO_COLS + column) * 2];
}

uint8_t cell_attr(int column, int row) {
    return video_memory()[(row * VIDEO_COLS + column) * 2 + 1];
}

void set_window(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    screen().window = {left, top, right, bottom};
}

void save_window_rect(WindowRect& rect) {
    rect = screen().window;
}
void load_window_rect(const WindowRect& rect) {
    screen().window = rect;
}
const WindowRect& current_window() {
    return screen().window;
}

void goto_xy(int16_t x, int16_t y) {
    screen().write_x = x;
    screen().write_y = y;
}

int16_t where_x() {
    return screen().write_x;
}
int16_t where_y() {
    return screen().write_y;
}

int16_t put_text(const char* text, uint8_t attribute) {
    int16_t& write_x = screen().write_x;
    int16_t count = 0;
    for (; text[count]; ++count) {
        put_translated(static_cast<int16_t>(write_x + count), screen().write_y,
                       static_cast<uint8_t>(text[count]), attribute);
    }
    write_x = static_cast<int16_t>(write_x + count);
    return count;
}

void put_repeat(const char* text, uint8_t attribute, int16_t count) {
    int16_t& write_x = screen().write_x;
    for (int16_t i = 0; i < count; ++i) {
        put_translated(static_cast<int16_t>(write_x + i), screen().write_y,
                       static_cast<uint8_t>(text[0]), attribute);
    }
    if (count > 0) {
        write_x = static_cast<int16_t>(write_x + count);
    }
}

void put_repeat_down(const char* text, uint8_t attribute, int16_t count) {
    int16_t& write_y = screen().write_y;
    for (int16_t i = 0; i < count; ++i) {
        put_translated(screen().write_x, static_cast<int16_t>(write_y + i),
                       static_cast<uint8_t>(text[0]), attribute);
    }
    if (count > 0) {
        write_y = static_cast<int16_t>(write_y + count);
    }
}

void draw_frame(int style, uint8_t attribute) {
    const char* chars = FRAME_CHARS[style == FRAME_DOUBLE ? 1 : 0];
    const WindowRect& window = screen().window;
    int16_t w = static_cast<int16_t>(window.right - window.left);
    int16_t h = static_cast<int16_t>(window.bottom - window.top);
    goto_xy(0, 0);
    put_repeat(&chars[0], attribute, 1);
    put_repeat(&chars[1], attribute, static_cast<int16_t>(w - 1));
    put_repeat(&chars[2], attribute, 1);
    goto_xy(w, 1);
    put_repeat_down(&chars[3], attribute, static_cast<int16_t>(h - 1));
    goto_xy(0, 1);
    put_repeat_down(&chars[3], attribute, static_cast<int16_t>(h - 1));
    goto_xy(0, h);
    put_repeat(&chars[4], attribute, 1);
    put_repeat(&chars[1], attribute, static_cast<int16_t>(w - 1));
    put_repeat(&chars[5], attribute, 1);
}

uint8_t* put_key_help(const char* text, uint8_t attribute_a, uint8_t attribute_b) {
    WindowRect saved{};
    save_window_rect(saved);
    set_window(0, 24, 79, 24);
    // The row is saved before the help is drawn, so that closing the box brings back what was
    // there.
    uint8_t* buffer = open_box(' ', attribute_b);
    uint8_t attribute = attribute_b;
    goto_xy(0, 0);
    for (const char* p = text; *p; ++p) {
        // The toggle byte takes no cell. The text starts in attribute b, so the first toggle
        // switches to a and the next one back.
        if (static_cast<uint8_t>(*p) == CH_ATTR_TOGGLE) {
            attribute = attribute == attribute_b ? attribute_a : attribute_b;
            continue;
        }
        // The attribute can change between any two characters, so each is written as its own text.
        char one[2] = {*p, 0};
        put_text(one, attribute);
    }
    // The rest of the row takes the attribute in force at the end of the text, so an odd number of
    // toggles fills it with a.
    if (where_x() < SCREEN_COLS) {
        put_repeat(" ", attribute, static_cast<int16_t>(SCREEN_COLS - where_x()));
    }
    load_window_rect(saved);
    // The caller keeps this pointer to close the row later. It can be null, as open_box's result
    // can, and the line is drawn even then.
    return buffer;
}
