// Helpers for dialog tests: a screen full of distinct cells, and byte-for-byte snapshots.
#pragma once

#include "platform/terminal/video.h"
#include "tui/screen.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using ScreenBytes = std::vector<uint8_t>;

inline ScreenBytes screen_bytes() {
    return ScreenBytes(video_memory(), video_memory() + VIDEO_BYTES);
}

// Every cell gets its own character and attribute, so that a cell put back in the wrong
// place or not at all shows.
inline void fill_screen_pattern() {
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLS; ++column) {
            put_cell(column, row, static_cast<uint8_t>('!' + (column * 7 + row * 3) % 90),
                     static_cast<uint8_t>(column + row * 5));
        }
    }
}

// The cells (as "column,row") where the snapshots differ outside rows first..last and
// outside the hints on row 23, columns 20 to 50, which every dialog rewrites.
inline std::string changes_outside_rows(const ScreenBytes& before, const ScreenBytes& after,
                                        int first, int last) {
    std::string changed;
    for (int row = 0; row < SCREEN_ROWS; ++row) {
        for (int column = 0; column < SCREEN_COLS; ++column) {
            bool inside = row >= first && row <= last;
            bool hint = row == 23 && column >= 20 && column <= 50;
            int byte = (row * SCREEN_COLS + column) * 2;
            if (!inside && !hint &&
                (before[byte] != after[byte] || before[byte + 1] != after[byte + 1])) {
                changed += std::to_string(column) + "," + std::to_string(row) + " ";
            }
        }
    }
    return changed;
}

// The characters of one row of a snapshot, as HeadlessSession::row_text gives them.
inline std::string snapshot_row(const ScreenBytes& snapshot, int row) {
    std::string cells;
    for (int column = 0; column < SCREEN_COLS; ++column) {
        cells += static_cast<char>(snapshot[(row * SCREEN_COLS + column) * 2]);
    }
    return cells;
}

// A row's cells with texts laid over them, each from its column on.
inline std::string laid_over(std::string cells,
                             const std::vector<std::pair<int, std::string>>& texts) {
    for (const auto& [column, text] : texts) {
        cells.replace(column, text.size(), text);
    }
    return cells;
}

// A row of the snapshot with a row of a box drawn in double lines over columns left to
// right: its side bars, blanks between them, and the texts at their columns.
inline std::string boxed_row(const ScreenBytes& snapshot, int row, int left, int right,
                             const std::vector<std::pair<int, std::string>>& texts = {}) {
    const std::string side = "\xBA";
    std::string cells = snapshot_row(snapshot, row);
    cells.replace(left, right - left + 1, side + std::string(right - left - 1, ' ') + side);
    return laid_over(cells, texts);
}

// The attributes of a run of cells on one row.
inline std::vector<uint8_t> attrs_of(int row, int from, int count) {
    std::vector<uint8_t> attrs;
    for (int column = from; column < from + count; ++column) {
        attrs.push_back(cell_attr(column, row));
    }
    return attrs;
}
