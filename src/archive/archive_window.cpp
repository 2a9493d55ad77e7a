#include "archive/archive_window.h"

#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/pager.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "tui/window_keys.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t WINDOW_LEFT = 10;
constexpr int16_t WINDOW_TOP = 2;
constexpr int16_t WINDOW_RIGHT = 56;
constexpr int16_t WINDOW_BOTTOM = 22;
// The width between the two frame edges at columns 0 and 46: 56 - 10 - 1 = 45.
constexpr int16_t INNER_WIDTH = WINDOW_RIGHT - WINDOW_LEFT - 1;
constexpr int16_t TITLE_ROW = 1;
constexpr int16_t RULE_ROW = 2;
constexpr int16_t FIRST_LIST_ROW = 3;
constexpr int16_t BOTTOM_ROW = WINDOW_BOTTOM - WINDOW_TOP;
// List lines fill rows 3 to 19, between the rule at row 2 and the bottom edge at row 20. Changing
// the window height means changing this too.
constexpr int PAGE_LINES = 17;
// One less than a page, so a full step keeps one line of the old page in view.
constexpr int PAGE_STEP = PAGE_LINES - 1;
constexpr int16_t COLUMN_LINES[] = {13, 23, 33, 37};

// The five text columns of a list line: where each starts and how wide it is.
struct TextColumn {
    int16_t x;
    int16_t width;
};
constexpr TextColumn NAME_COLUMN{1, 12};
constexpr TextColumn PACKED_COLUMN{14, 9};
constexpr TextColumn NORMAL_COLUMN{24, 9};
constexpr TextColumn RATIO_COLUMN{34, 3};
constexpr TextColumn DATE_COLUMN{38, 8};

// draw_rule takes the pieces by index: left end, line, right end, column crossing.
const char* const DOUBLE_TOP[] = {CH_DOUBLE_TOP_LEFT, CH_DOUBLE_HORIZONTAL, CH_DOUBLE_TOP_RIGHT,
                                  CH_DOUBLE_TOP_TEE};
const char* const DOUBLE_BOTTOM[] = {CH_DOUBLE_BOTTOM_LEFT, CH_DOUBLE_HORIZONTAL,
                                     CH_DOUBLE_BOTTOM_RIGHT, CH_DOUBLE_BOTTOM_TEE};
const char* const SINGLE_RULE[] = {CH_SEPARATOR_LEFT, CH_HORIZONTAL, CH_SEPARATOR_RIGHT, CH_CROSS};

uint8_t attr() {
    return ui_attr(UiAttr::ARCHIVE_LIST);
}

void put_at(int16_t x, int16_t y, const char* text, uint8_t attribute) {
    goto_xy(x, y);
    put_text(text, attribute);
}

// A horizontal line across the window: left corner, line, right corner, and the crossing
// of every column line.
void draw_rule(int16_t y, const char* const (&pieces)[4]) {
    put_at(0, y, pieces[0], attr());
    // Continues from where the left corner left the cursor, and the right corner follows in the
    // same way. The crossings come last because they replace parts of the line.
    put_repeat(pieces[1], attr(), INNER_WIDTH);
    put_text(pieces[2], attr());
    for (int16_t x : COLUMN_LINES) {
        put_at(x, y, pieces[3], attr());
    }
}

void blank_column(int16_t y, TextColumn column) {
    goto_xy(column.x, y);
    put_repeat(" ", attr(), column.width);
}

// Blanks the column first, since a shorter text would leave characters of the previous row
// standing. "1234" in the packed column starts at 14 + 9 - 4 = 19 and ends at 22. Capping the
// length keeps the start from moving left of the column.
void put_right_aligned(int16_t y, TextColumn column, const char* text) {
    blank_column(y, column);
    int16_t length = static_cast<int16_t>(std::min<size_t>(std::strlen(text), column.width));
    put_at(static_cast<int16_t>(column.x + column.width - length), y, text, attr());
}

// The frame with its column lines and titles; the window is current and filled.
void draw_archive_window() {
    // The plain frame comes first; the double top and bottom rules then replace its horizontal
    // edges.
    draw_frame(FRAME_SINGLE, attr());
    draw_rule(0, DOUBLE_TOP);
    draw_rule(RULE_ROW, SINGLE_RULE);
    draw_rule(BOTTOM_ROW, DOUBLE_BOTTOM);
    for (int16_t x : COLUMN_LINES) {
        for (int16_t y = 1; y < BOTTOM_ROW; ++y) {
            // The rule row already has its crossings, which a plain vertical piece would
            // overwrite.
            if (y != RULE_ROW) {
                put_at(x, y, CH_VERTICAL, attr());
            }
        }
    }
    uint8_t title = ui_attr(UiAttr::ARCHIVE_TITLES);
    put_at(4, TITLE_ROW, "Name ", title);
    put_at(14, TITLE_ROW, "  Packed ", title);
    put_at(24, TITLE_ROW, "  Normal", title);
    put_at(35, TITLE_ROW, "%", title);
    put_at(40, TITLE_ROW, "Date", title);
}

void draw_archive_row(const std::vector<ArchiveEntry>& rows, int top, int line) {
    const ArchiveEntry& row = rows[static_cast<size_t>(top) + static_cast<size_t>(line)];
    int16_t y = static_cast<int16_t>(FIRST_LIST_ROW + line);
    blank_column(y, NAME_COLUMN);
    put_at(NAME_COLUMN.x, y, row.name, attr());
    put_right_aligned(y, PACKED_COLUMN, row.packed_size_text);
    put_right_aligned(y, NORMAL_COLUMN, row.normal_size_text);
    put_right_aligned(y, RATIO_COLUMN, row.ratio_text);
    put_at(DATE_COLUMN.x, y, row.date_text, attr());
}

void draw_archive_page(const std::vector<ArchiveEntry>& rows, int top, int last_row) {
    for (int line = 0; line <= last_row; ++line) {
        draw_archive_row(rows, top, line);
    }
    for (int line = last_row + 1; line < PAGE_LINES; ++line) {
        int16_t y = static_cast<int16_t>(FIRST_LIST_ROW + line);
        for (TextColumn column :
             {NAME_COLUMN, PACKED_COLUMN, NORMAL_COLUMN, RATIO_COLUMN, DATE_COLUMN}) {
            blank_column(y, column);
        }
    }
}

} // namespace

void browse_archive_rows(const std::vector<ArchiveEntry>& rows) {
    WindowRect caller{};
    save_window_rect(caller);
    set_window(WINDOW_LEFT, WINDOW_TOP, WINDOW_RIGHT, WINDOW_BOTTOM);
    uint8_t* area = open_box(' ', attr());
    // No box was opened, so there is nothing to close, but the caller's window must be current
    // again before the message appears.
    if (area == nullptr) {
        load_window_rect(caller);
        message_box("Not enough memory for this option !", "", "");
        return;
    }
    draw_archive_window();
    uint8_t* key_help = put_key_help("", attr(), attr());
    const int count = static_cast<int>(rows.size());
    int top = 0;
    auto redraw = [&] { draw_archive_page(rows, top, std::min(count - top - 1, PAGE_LINES - 1)); };
    redraw();
    while (!quit_requested()) {
        Key key = read_key();
        if (key == KEY_ESC) {
            break;
        }
        // Plain character keys do nothing here, and a key that handle_window_key has dealt with
        // must not scroll as well.
        if (!key.extended() || handle_window_key(key)) {
            continue;
        }
        int old_top = top;
        PageMove move = page_move_of(key, false);
        // The view may scroll until the last member is on the first line.
        top = paged_position(top, move,
                             {.last = count - 1, .page_step = PAGE_STEP, .page_lines = PAGE_LINES});
        if (move == PageMove::PAGE_UP) {
            // No valid position is -1, so the comparison below sees a change even when the view
            // stays where it was.
            old_top = -1; // always redrawn
        }
        if (top != old_top) {
            redraw();
        }
    }
    // The list box is closed while its window is current; the window then switches to the bottom
    // screen row before the key help is closed. The caller's rectangle is restored last, after
    // both.
    close_box(area);
    set_window(0, SCREEN_ROWS - 1, SCREEN_COLS - 1, SCREEN_ROWS - 1);
    close_box(key_help);
    load_window_rect(caller);
}
