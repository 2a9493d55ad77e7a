/*
 * Two pure steps of paging are checked apart from any screen: a key is turned into a move, and a
 * move is applied to a position under a rule that gives the last position, the page size and
 * whether the ends join.
 */
#include "tui/pager.h"

#include <gtest/gtest.h>

namespace {

TEST(Pager, KeysGiveTheirMoves) {
    struct Case {
        Key key;
        bool with_home_end;
        PageMove expected;
    };
    // Home and End give a move just when the caller asks for them; the other keys do not depend on
    // the flag here. The letter H has the ASCII code 0x48, which is also the scan code of the up
    // arrow, so mixing up the two bytes of a key would show.
    const Case cases[] = {
        {KEY_UP, false, PageMove::LINE_UP},    {KEY_DOWN, false, PageMove::LINE_DOWN},
        {KEY_PGUP, false, PageMove::PAGE_UP},  {KEY_PGDN, false, PageMove::PAGE_DOWN},
        {KEY_HOME, true, PageMove::FIRST},     {KEY_END, true, PageMove::LAST},
        {KEY_HOME, false, PageMove::NONE},     {KEY_END, false, PageMove::NONE},
        {KEY_LEFT, true, PageMove::NONE},      {KEY_F3, true, PageMove::NONE},
        {char_key('H'), true, PageMove::NONE}, {KEY_ENTER, true, PageMove::NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page_move_of(c.key, c.with_home_end), c.expected)
            << "scan " << int{c.key.scan} << " ascii " << int{c.key.ascii};
    }
}

TEST(Pager, PositionsStayInsideTheirRange) {
    // Positions run from 0 to last inclusive. With no page size given, PgUp and PgDn go straight
    // to the ends: from 1 to 4, from 3 to 0.
    const PageRule menu{.last = 4};
    const PageRule wrapping{.last = 4, .wrap = true};
    // A view of 17 lines that pages by 16 over 40 rows: PgDn stops once row 39 is shown.
    const PageRule view{.last = 39, .page_step = 16, .page_lines = 17};
    struct Case {
        const char* what;
        const PageRule& rule;
        int position;
        PageMove move;
        int expected;
    };
    // In the view, position 22 shows rows 22 to 38, so row 39 is still hidden and PgDn goes to 22
    // + 16 = 38. Position 23 shows rows 23 to 39 and stays. PgUp from 10 would give -6 and stops
    // at 0.
    const Case cases[] = {
        {"a line down", menu, 2, PageMove::LINE_DOWN, 3},
        {"no line below the last", menu, 4, PageMove::LINE_DOWN, 4},
        {"no line above the first", menu, 0, PageMove::LINE_UP, 0},
        {"round from the last", wrapping, 4, PageMove::LINE_DOWN, 0},
        {"round from the first", wrapping, 0, PageMove::LINE_UP, 4},
        {"PgUp to the first", menu, 3, PageMove::PAGE_UP, 0},
        {"PgDn to the last", menu, 1, PageMove::PAGE_DOWN, 4},
        {"Home", menu, 3, PageMove::FIRST, 0},
        {"End", menu, 1, PageMove::LAST, 4},
        {"no key, no move", menu, 2, PageMove::NONE, 2},
        {"a page down", view, 0, PageMove::PAGE_DOWN, 16},
        {"a page down while the last row is hidden", view, 22, PageMove::PAGE_DOWN, 38},
        {"no page down once the last row shows", view, 23, PageMove::PAGE_DOWN, 23},
        {"a page up", view, 20, PageMove::PAGE_UP, 4},
        {"a page up stops at the top", view, 10, PageMove::PAGE_UP, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paged_position(c.position, c.move, c.rule), c.expected) << c.what;
    }
}

} // namespace
