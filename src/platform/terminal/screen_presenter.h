// Turns the 80 x 25 cells into the bytes that make a terminal show them, sending only what
// differs from what the terminal shows already. Pure: the terminal's state is a record the
// caller keeps, the output a string the caller writes in one go.
#pragma once

#include "platform/terminal/video.h"

#include <cstdint>
#include <string>

// How a cell is drawn. fg and bg are ANSI colours (fg 0-15, bg 0-7), -1 the terminal's own.
struct Rendition {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const Rendition&) const = default;
};

// What the terminal shows; each part is trusted only while its flag says so.
struct ShownScreen {
    bool cells_known = false;
    uint8_t cells[VIDEO_BYTES] = {};
    int code_page = 0; // the glyphs of the cells depend on it
    bool monochrome = false;
    bool cursor_known = false;
    int cursor_col = 0;
    int cursor_row = 0;
    bool rendition_known = false;
    Rendition rendition;
    bool cursor_visible_known = false;
    bool cursor_visible = false;
};

// Colour: foreground bits 0-3 (bit 3 bright), background bits 4-6, bit 7 blink.
// Monochrome, as the monochrome adapter shows it: bright is bold, foreground 1 on black is
// underline, black on a background is reverse.
Rendition rendition_of(uint8_t attribute, bool monochrome);

// Appends to out what brings the terminal from `shown` to `cells` (layout of video_memory)
// with the cursor at (cursor_col, cursor_row), hidden when that is off the screen; updates
// `shown`. Appends nothing when the terminal already shows all of it. With `can_scroll`
// (the terminal has scrolling regions and line insert and delete) rows that moved are
// scrolled into place rather than sent again.
void present_screen(ShownScreen& shown, const uint8_t* cells, int cursor_col, int cursor_row,
                    int code_page, bool monochrome, bool can_scroll, std::string& out);

// Appends what replaces the screen by the request to enlarge a too small terminal, which
// names the size it has; the next present_screen redraws every cell.
void present_size_request(ShownScreen& shown, int cols, int rows, std::string& out);

constexpr const char* ENLARGE_REQUEST = "Please enlarge the terminal to 80 x 25";
