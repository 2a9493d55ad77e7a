// Helpers for dialog tests: a screen full of distinct cells, and byte-for-byte snapshots.
#pragma once

#include "platform/terminal/video.h"
#include "tui/screen.h"

#include <cstdint>
#include <string>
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

// The attributes of a run of cells on one row.
inline std::vector<uint8_t> attrs_of(int row, int from, int count) {
    std::vector<uint8_t> attrs;
    for (int column = from; column < from + count; ++column) {
        attrs.push_back(cell_attr(column, row));
    }
    return attrs;
}
