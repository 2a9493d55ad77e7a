#include "platform/terminal/row_scroll.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr std::ptrdiff_t ROW_BYTES = std::ptrdiff_t{VIDEO_COLS} * 2;
// Costs in cells' worth: setting the region, scrolling and resetting the region; moving the
// cursor to the start of a run of changed cells.
constexpr int SCROLL_OVERHEAD = 16;
constexpr int MOVE_COST = 5;
constexpr int FULL_ROW_COST = VIDEO_COLS + MOVE_COST;

// About what sending row `row` of `b` costs where the terminal shows row `from` of `a`.
int row_difference(const uint8_t* a, int from, const uint8_t* b, int row) {
    const uint8_t* x = a + from * ROW_BYTES;
    const uint8_t* y = b + row * ROW_BYTES;
    if (std::memcmp(x, y, ROW_BYTES) == 0) {
        return 0;
    }
    int cost = 0;
    bool in_run = false;
    for (int at = 0; at < ROW_BYTES; at += 2) {
        bool differs = x[at] != y[at] || x[at + 1] != y[at + 1];
        cost += differs ? (in_run ? 1 : 1 + MOVE_COST) : 0;
        in_run = differs;
    }
    return cost;
}

} // namespace

RowScroll find_row_scroll(const uint8_t* shown, const uint8_t* wanted) {
    RowScroll best;
    if (std::memcmp(shown, wanted, VIDEO_BYTES) == 0) {
        return best;
    }
    // cost[r][s]: what it takes to send for wanted row r when the terminal shows old row s there.
    int cost[VIDEO_ROWS][VIDEO_ROWS];
    // blank_gain[r]: what drawing rows 0..r-1 in full after blanking them saves.
    int blank_gain[VIDEO_ROWS + 1] = {};
    for (int r = 0; r < VIDEO_ROWS; ++r) {
        for (int s = 0; s < VIDEO_ROWS; ++s) {
            cost[r][s] = row_difference(shown, s, wanted, r);
        }
        blank_gain[r + 1] = blank_gain[r] + cost[r][r] - FULL_ROW_COST;
    }
    int best_gain = 0;
    for (int shift = 1 - VIDEO_ROWS; shift < VIDEO_ROWS; ++shift) {
        if (shift == 0) {
            continue;
        }
        int moved = shift > 0 ? shift : -shift;
        for (int top = 0; top + moved < VIDEO_ROWS; ++top) {
            // The gain of scrolling rows top..bottom, grown one row at a time.
            int kept_gain = 0; // rows that receive an old row
            int kept = 0;
            int exact = 0; // of them, rows that receive their new content whole
            for (int bottom = top + moved; bottom < VIDEO_ROWS; ++bottom) {
                // Moving up, the row bottom - moved receives old row bottom; moving down,
                // row bottom receives old row bottom - moved.
                int receiving = shift > 0 ? bottom - moved : bottom;
                kept_gain += cost[receiving][receiving] - cost[receiving][receiving + shift];
                ++kept;
                exact += cost[receiving][receiving + shift] == 0 ? 1 : 0;
                // Content that really moved, not rows that merely look alike (a bar that
                // moves is cheaper sent as it is).
                if (2 * exact < kept) {
                    continue;
                }
                int first_blank = shift > 0 ? bottom - moved + 1 : top;
                int gain = kept_gain + blank_gain[first_blank + moved] - blank_gain[first_blank] -
                           SCROLL_OVERHEAD;
                if (gain > best_gain) {
                    best_gain = gain;
                    best = RowScroll{top, bottom, shift};
                }
            }
        }
    }
    return best;
}
