#include "platform/terminal/screen_presenter.h"

#include "platform/terminal/cp437_utf8.h"
#include "platform/terminal/row_scroll.h"

#include <cstring>

namespace {

// PC colour numbers (blue first) to ANSI ones (red first).
constexpr int ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int number) {
    out += std::to_string(number);
}

// SGR parameters go straight into the output; `start` is where the first one begins.
void add_param(std::string& out, size_t start, int code) {
    // A separator is due once anything follows the bracket, be it an earlier parameter or the 0 of
    // a reset.
    if (out.size() > start) {
        out += ';';
    }
    append_number(out, code);
}

// Negative is the terminal's default colour, code 39. Colours 0-7 become 30-37 and bright ones
// 90-97, so 12 gives 90 + 12 - 8 = 94.
int fg_code(int fg) {
    if (fg < 0) {
        return 39;
    }
    return fg >= 8 ? 90 + fg - 8 : 30 + fg;
}

void switch_flag(std::string& out, size_t start, bool from, bool to, int on, int off) {
    if (from != to) {
        add_param(out, start, to ? on : off);
    }
}

void set_rendition(ShownScreen& shown, const Rendition& want, std::string& out) {
    if (shown.rendition_known && shown.rendition == want) {
        return;
    }
    out += "\x1b[";
    size_t start = out.size();
    // Starts as the default rendition, which is also the state after a reset; a known rendition
    // replaces it, so only differences are sent.
    Rendition from;
    if (!shown.rendition_known) {
        out += '0'; // from an unknown state only a reset is sure
    } else {
        from = shown.rendition;
    }
    switch_flag(out, start, from.bold, want.bold, 1, 22);
    switch_flag(out, start, from.underline, want.underline, 4, 24);
    switch_flag(out, start, from.blink, want.blink, 5, 25);
    switch_flag(out, start, from.reverse, want.reverse, 7, 27);
    if (from.fg != want.fg) {
        add_param(out, start, fg_code(want.fg));
    }
    if (from.bg != want.bg) {
        add_param(out, start, want.bg < 0 ? 49 : 40 + want.bg);
    }
    out += 'm';
    shown.rendition = want;
    shown.rendition_known = true;
}

void move_cursor(ShownScreen& shown, int col, int row, std::string& out) {
    if (shown.cursor_known && shown.cursor_row == row && shown.cursor_col == col) {
        return;
    }
    out += "\x1b[";
    // Within the same row the column alone is enough and shorter; the sequences count from 1,
    // hence the + 1.
    if (shown.cursor_known && shown.cursor_row == row) {
        append_number(out, col + 1);
        out += 'G';
    } else {
        append_number(out, row + 1);
        out += ';';
        append_number(out, col + 1);
        out += 'H';
    }
    shown.cursor_known = true;
    shown.cursor_col = col;
    shown.cursor_row = row;
}

void set_cursor_visible(ShownScreen& shown, bool visible, std::string& out) {
    if (shown.cursor_visible_known && shown.cursor_visible == visible) {
        return;
    }
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    shown.cursor_visible_known = true;
    shown.cursor_visible = visible;
}

// Blank slate for a full redraw: the reset rendition and nothing on the screen.
void clear_terminal(ShownScreen& shown, std::string& out) {
    // The erase does not move the cursor, so the cursor record stays valid.
    out += "\x1b[0m\x1b[2J";
    shown.rendition = Rendition{};
    shown.rendition_known = true;
}

// Lets the terminal move the rows itself: a scrolling region over them, deleting lines at its
// top (up) or inserting them there (down), then the full screen as the region again. The
// rows that scroll in are marked stale, since what the terminal blanks them with varies.
void scroll_rows(ShownScreen& shown, const RowScroll& scroll, bool* stale, std::string& out) {
    int moved = scroll.shift > 0 ? scroll.shift : -scroll.shift;
    out += "\x1b[";
    append_number(out, scroll.top + 1);
    out += ';';
    append_number(out, scroll.bottom + 1);
    out += "r\x1b[";
    append_number(out, scroll.top + 1);
    out += "H\x1b[";
    if (moved > 1) {
        append_number(out, moved);
    }
    out += scroll.shift > 0 ? 'M' : 'L';
    out += "\x1b[r";
    // Setting and resetting the region sends the cursor home.
    shown.cursor_known = false;
    constexpr size_t ROW_BYTES = size_t{VIDEO_COLS} * 2;
    auto kept = static_cast<size_t>(scroll.bottom - scroll.top + 1 - moved);
    uint8_t* region = shown.cells + scroll.top * ROW_BYTES;
    if (scroll.shift > 0) {
        std::memmove(region, region + moved * ROW_BYTES, kept * ROW_BYTES);
    } else {
        std::memmove(region + moved * ROW_BYTES, region, kept * ROW_BYTES);
    }
    int first_blank = scroll.shift > 0 ? scroll.bottom - moved + 1 : scroll.top;
    for (int row = first_blank; row < first_blank + moved; ++row) {
        stale[row] = true;
    }
}

} // namespace

// In colour 0x1F gives background 1, ANSI 4, and foreground 15, 7 + 8 = 15. In monochrome 0x70
// gives reverse, and 0x09 bold with underline.
Rendition rendition_of(uint8_t attribute, bool monochrome) {
    Rendition rendition;
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    rendition.blink = (attribute & 0x80) != 0;
    if (!monochrome) {
        rendition.fg = ANSI_COLOUR[fg & 7] + (fg & 8);
        rendition.bg = ANSI_COLOUR[bg];
        return rendition;
    }
    rendition.bold = (fg & 8) != 0;
    rendition.underline = bg == 0 && (fg & 7) == 1;
    rendition.reverse = bg != 0 && (fg & 7) == 0;
    return rendition;
}

void present_screen(ShownScreen& shown, const uint8_t* cells, int cursor_col, int cursor_row,
                    int code_page, bool monochrome, bool can_scroll, std::string& out) {
    // The code page decides which glyph a byte stands for and monochrome how an attribute looks,
    // so a change in either voids the whole record.
    bool redraw =
        !shown.cells_known || shown.code_page != code_page || shown.monochrome != monochrome;
    if (redraw) {
        clear_terminal(shown, out);
        shown.code_page = code_page;
        shown.monochrome = monochrome;
    }
    bool stale[VIDEO_ROWS] = {};
    if (!redraw && can_scroll) {
        RowScroll scroll = find_row_scroll(shown.cells, cells);
        if (scroll.shift != 0) {
            scroll_rows(shown, scroll, stale, out);
        }
    }
    for (int row = 0; row < VIDEO_ROWS; ++row) {
        for (int col = 0; col < VIDEO_COLS; ++col) {
            int at = (row * VIDEO_COLS + col) * 2;
            uint8_t ch = cells[at];
            uint8_t attribute = cells[at + 1];
            if (!redraw && !stale[row] && shown.cells[at] == ch &&
                shown.cells[at + 1] == attribute) {
                continue;
            }
            // Between neighbouring changed cells the cursor is already in place and this adds
            // nothing.
            move_cursor(shown, col, row, out);
            set_rendition(shown, rendition_of(attribute, monochrome), out);
            out += screen_glyph(ch, code_page);
            shown.cells[at] = ch;
            shown.cells[at + 1] = attribute;
            // After the last column terminals differ (pending wrap or not): move absolutely.
            shown.cursor_col = col + 1;
            shown.cursor_known = col + 1 < VIDEO_COLS;
        }
    }
    shown.cells_known = true;
    bool visible =
        cursor_col >= 0 && cursor_col < VIDEO_COLS && cursor_row >= 0 && cursor_row < VIDEO_ROWS;
    if (visible) {
        // Comes after the cells, since drawing them moves the cursor.
        move_cursor(shown, cursor_col, cursor_row, out);
    }
    set_cursor_visible(shown, visible, out);
}

void present_size_request(ShownScreen& shown, int cols, int rows, std::string& out) {
    clear_terminal(shown, out);
    out += "\x1b[H";
    out += ENLARGE_REQUEST;
    out += " (it is " + std::to_string(cols) + " x " + std::to_string(rows) + ")";
    // The message has replaced the cells and moved the cursor, so neither part of the record holds
    // any more.
    shown.cells_known = false;
    shown.cursor_known = false;
    set_cursor_visible(shown, false, out);
}
