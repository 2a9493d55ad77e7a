// The paging keys of every list and menu (the arrows, PgUp, PgDn, Home and End) and the
// position they move to.
#pragma once

#include "platform/terminal/key.h"

#include <cstdint>

enum class PageMove : uint8_t { NONE, LINE_UP, LINE_DOWN, PAGE_UP, PAGE_DOWN, FIRST, LAST };

// The move a key asks for; Home and End count only `with_home_end`.
PageMove page_move_of(Key key, bool with_home_end);

// How a position moves inside 0..last.
struct PageRule {
    int last;
    // Positions a page moves; 0 sends PgUp and PgDn to the ends.
    int page_step = 0;
    // With a page step, PgDn moves only while the last position is not among the
    // `page_lines` shown from the current one.
    int page_lines = 0;
    // A line past either end comes round to the other.
    bool wrap = false;
};

int paged_position(int position, PageMove move, const PageRule& rule);
