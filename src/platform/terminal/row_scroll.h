// Finds where the terminal's own scrolling saves bytes: a block of rows whose content moved
// up or down by whole rows since the last flush, as a list moves when it scrolls.
#pragma once

#include "platform/terminal/video.h"

// Rows top to bottom (inclusive) move up by `shift` rows (down when negative); the rows
// that scroll in are blank and need drawing in full. shift 0: no scroll pays.
struct RowScroll {
    int top = 0;
    int bottom = 0;
    int shift = 0;
};

// The scroll that leaves the fewest cells to send between what the terminal shows and the
// wanted cells (both in the layout of video_memory), counting the cost of the scroll itself.
RowScroll find_row_scroll(const uint8_t* shown, const uint8_t* wanted);
