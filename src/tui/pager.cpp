/*
 * Turns paging keys into moves and works out where a move takes a position, so that lists can
 * share one set of rules. It keeps no state: the caller passes the result of page_move_of to
 * paged_position with its own PageRule and stores the new position itself.
 */
#include "tui/pager.h"

#include <algorithm>

PageMove page_move_of(Key key, bool with_home_end) {
    if (!key.extended()) {
        return PageMove::NONE;
    }
    switch (key.scan) {
    case SCAN_UP:
        return PageMove::LINE_UP;
    case SCAN_DOWN:
        return PageMove::LINE_DOWN;
    case SCAN_PGUP:
        return PageMove::PAGE_UP;
    case SCAN_PGDN:
        return PageMove::PAGE_DOWN;
    case SCAN_HOME:
        return with_home_end ? PageMove::FIRST : PageMove::NONE;
    case SCAN_END:
        return with_home_end ? PageMove::LAST : PageMove::NONE;
    default:
        return PageMove::NONE;
    }
}

int paged_position(int position, PageMove move, const PageRule& rule) {
    switch (move) {
    case PageMove::LINE_UP:
        return position > 0 ? position - 1 : (rule.wrap ? rule.last : position);
    case PageMove::LINE_DOWN:
        return position < rule.last ? position + 1 : (rule.wrap ? 0 : position);
    case PageMove::PAGE_UP:
        return rule.page_step == 0 ? 0 : std::max(position - rule.page_step, 0);
    case PageMove::PAGE_DOWN:
        if (rule.page_step == 0) {
            return rule.last;
        }
        // With last 20, page_step 10 and page_lines 11, position 9 moves to 19, but 10 stays,
        // since 10 + 11 is past 20.
        return position + rule.page_lines <= rule.last ? position + rule.page_step : position;
    case PageMove::FIRST:
        return 0;
    case PageMove::LAST:
        return rule.last;
    case PageMove::NONE:
        break;
    }
    return position;
}
