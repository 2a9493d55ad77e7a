#include "browse/list_browser.h"

#include "browse/disk_rows.h"
#include "browse/file_rows.h"
#include "catalog/store.h"
#include "platform/host/system.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/pager.h"
#include "tui/quit_request.h"
#include "tui/screen.h"
#include "tui/window_keys.h"

#include <algorithm>
#include <cstring>

namespace {

int last_row_for(int rows_from_top) {
    return std::min(rows_from_top - 1, LIST_PAGE_ROWS - 1);
}

// Loads the buffer from `start`. A pass that finds nothing leaves the buffer and the
// state as they were; one cut short by a disk error marks the list broken.
template <typename Row>
bool reload(ListBrowser<Row>& list, uint32_t start) {
    // Noted first: a change made while the rows are read shows as one still to be read.
    uint64_t changes = noted_change_count();
    ListLoad load = ListRowTraits<Row>::load(list.rows, list.capacity, start, list.filter);
    if (load.abandoned) {
        list.broken = true;
        return false;
    }
    if (load.count == 0) {
        return false;
    }
    list.count = load.count;
    list.top = 0;
    list.change_count = changes;
    return true;
}

template <typename Row>
PreviousMatch find_previous(const ListBrowser<Row>& list, uint32_t n, int wanted) {
    return find_previous_match(list.filter, n, wanted, list.first_match);
}

template <typename Row>
void draw_list_row(const ListBrowser<Row>& list, int row, bool highlighted) {
    using Traits = ListRowTraits<Row>;
    uint8_t attribute = ui_attr(highlighted ? Traits::CURSOR : Traits::NORMAL);
    Traits::draw(list.rows[list.top + row], row, attribute);
}

template <typename Row>
void move_cursor(ListBrowser<Row>& list, int row) {
    // Only takes the highlight off the old row; run_list_keys puts it on the new one.
    draw_list_row(list, list.cursor, false);
    list.cursor = row;
}

template <typename Row>
void show_reloaded(ListBrowser<Row>& list, bool cursor_on_last) {
    list.last_row = last_row_for(list.count);
    list.cursor = cursor_on_last ? list.last_row : 0;
    draw_list_page(list);
}

// Inside the page the cursor moves, inside the buffer the page moves. At the end of a full buffer
// the load starts one row below the top, so the page scrolls by one: with capacity 50 and top 32
// it starts at the record of entry 33.
template <typename Row>
void key_down(ListBrowser<Row>& list) {
    if (list.cursor < list.last_row) {
        move_cursor(list, list.cursor + 1);
    } else if (list.top + list.last_row + 1 < list.count) {
        ++list.top;
        draw_list_page(list);
    } else if (list.count == list.capacity && reload(list, record_of_entry(list, list.top + 1))) {
        show_reloaded(list, true);
    }
}

template <typename Row>
void key_up(ListBrowser<Row>& list) {
    if (list.cursor > 0) {
        move_cursor(list, list.cursor - 1);
    } else if (list.top > 0) {
        --list.top;
        // A short last page gains a row: with count 20, top going from 17 to 16 moves last_row
        // from 2 to 3.
        list.last_row = last_row_for(list.count - list.top);
        draw_list_page(list);
    } else {
        // Nothing above is loaded, so the file is searched backwards; the match found becomes
        // entry 0, where the cursor already stands.
        PreviousMatch previous = find_previous(list, record_of_entry(list, 0), 1);
        if (previous.found && reload(list, previous.record)) {
            show_reloaded(list, false);
        }
    }
}

template <typename Row>
void key_page_down(ListBrowser<Row>& list) {
    if (list.last_row < LIST_PAGE_ROWS - 1) {
        move_cursor(list, list.last_row);
    } else if (list.top + 2 * PAGE_STEP + 1 <= list.count) {
        // A full page at top + 17 needs entries up to top + 34, so from top 0 it takes 35 loaded
        // rows. The old bottom row comes back as the first.
        list.top += PAGE_STEP;
        list.cursor = 0;
        list.last_row = LIST_PAGE_ROWS - 1;
        draw_list_page(list);
    } else if (list.count < list.capacity) {
        // Room left in the buffer means no match follows: with count 20 the page from 17 has
        // last_row 2.
        list.top += PAGE_STEP;
        list.cursor = 0;
        list.last_row = list.count - list.top - 1;
        draw_list_page(list);
    } else if (reload(list, record_of_entry(list, list.top + PAGE_STEP))) {
        show_reloaded(list, false);
    }
}

template <typename Row>
void key_page_up(ListBrowser<Row>& list) {
    if (list.top >= PAGE_STEP) {
        list.top -= PAGE_STEP;
        list.last_row = LIST_PAGE_ROWS - 1;
        list.cursor = LIST_PAGE_ROWS - 1;
        draw_list_page(list);
        return;
    }
    // Fewer than 17 rows lie above in the buffer, so the search goes back through the file from
    // the top row and takes what it finds, even less than a page.
    PreviousMatch previous = find_previous(list, record_of_entry(list, list.top), PAGE_STEP);
    if (previous.found) {
        if (reload(list, previous.record)) {
            show_reloaded(list, true);
        }
    } else {
        move_cursor(list, 0);
    }
}

template <typename Row>
void key_home(ListBrowser<Row>& list) {
    if (reload(list, 0)) {
        show_reloaded(list, false);
    }
}

template <typename Row>
void key_end(ListBrowser<Row>& list) {
    if (list.last_row < LIST_PAGE_ROWS - 1) {
        move_cursor(list, list.last_row);
        return;
    }
    uint32_t slots = count_list_slots(list.filter);
    if (slots == 0) {
        return;
    }
    // The search looks at the records before the last one; the reload takes the last in.
    PreviousMatch previous = find_previous(list, slots - 1, PAGE_STEP);
    if (reload(list, previous.found ? previous.record : slots - 1)) {
        show_reloaded(list, true);
    }
}

// The number of the record that is the row's disk or file and matches the list: its own
// slot when that still holds it, else the first that does; NO_RECORD when none does (or
// after a reported disk error).
template <typename Row>
uint32_t find_row_record(const ListBrowser<Row>& list, const Row& row) {
    const auto shown = shown_record(row);
    uint32_t found = NO_RECORD;
    run_disk_operation([&] {
        uint32_t number = 0;
        MatchScan own;
        open_match_scan(own, list.filter, shown.record);
        const uint8_t* raw = next_match(own, number);
        if (raw && number == shown.record && slot_holds(raw, shown)) {
            found = number;
            return;
        }
        record_file_close(own.file);
        MatchScan whole;
        open_match_scan(whole, list.filter, 0);
        while ((raw = next_match(whole, number))) {
            if (slot_holds(raw, shown)) {
                found = number;
                return;
            }
        }
    });
    return found;
}

// Before a list closes for want of rows; a disk error that broke them has been told.
template <typename Row>
void tell_list_empty(const ListBrowser<Row>& list) {
    if (!list.broken) {
        message_box(ListRowTraits<Row>::EMPTY_MESSAGE, "", "");
    }
}

// Up, Down, PgUp, PgDn, Home and End, reloading the buffer by record number when the
// cursor leaves it. False for any other key.
template <typename Row>
bool handle_paging_key(ListBrowser<Row>& list, Key key) {
    switch (page_move_of(key, true)) {
    case PageMove::LINE_DOWN:
        key_down(list);
        return true;
    case PageMove::LINE_UP:
        key_up(list);
        return true;
    case PageMove::PAGE_DOWN:
        key_page_down(list);
        return true;
    case PageMove::PAGE_UP:
        key_page_up(list);
        return true;
    case PageMove::FIRST:
        key_home(list);
        return true;
    case PageMove::LAST:
        key_end(list);
        return true;
    case PageMove::NONE:
        break;
    }
    return false;
}

} // namespace

template <typename Row>
bool allocate_list_rows(ListBrowser<Row>& list, int requested) {
    size_t size = sizeof(Row);
    for (int capacity = requested; capacity >= MIN_LIST_CAPACITY; capacity /= 2) {
        // Too big a buffer is halved without being tried: rows of 200 bytes go from 1000 to 500 to
        // 250, which takes 50000 bytes.
        if (size * static_cast<size_t>(capacity) > MAX_LIST_BUFFER_BYTES) {
            continue;
        }
        void* rows = mem_alloc(size * static_cast<size_t>(capacity));
        if (rows) {
            std::memset(rows, 0, size * static_cast<size_t>(capacity));
            list.rows = static_cast<Row*>(rows);
            list.capacity = capacity;
            return true;
        }
    }
    return false;
}

template <typename Row>
void free_list_rows(ListBrowser<Row>& list) {
    mem_free(list.rows);
    list.rows = nullptr;
}

template <typename Row>
bool load_first_rows(ListBrowser<Row>& list) {
    list.first_match = 0;
    if (!reload(list, 0)) {
        return false;
    }
    if (!ListRowTraits<Row>::SEARCH_BACK_TO_START) {
        // The load began at record 0, so no match lies below this one, and Up on the first row
        // need not read the file.
        list.first_match = record_of_entry(list, 0);
    }
    list.cursor = 0;
    list.last_row = last_row_for(list.count);
    return true;
}

template <typename Row>
bool prepare_list_rows(ListBrowser<Row>& list, int requested) {
    if (!allocate_list_rows(list, requested)) {
        message_box("Not enough memory for this option !", "", "");
        return false;
    }
    // The rows stay allocated when this fails; freeing them is left to the caller, as with
    // ListRowsGuard.
    if (!load_first_rows(list)) {
        message_box("Nothing was found in the database !", "", "");
        return false;
    }
    return true;
}

template <typename Row>
uint32_t record_of_entry(const ListBrowser<Row>& list, int entry) {
    return static_cast<uint32_t>(list.rows[entry].record_index);
}

template <typename Row>
void draw_list_page(const ListBrowser<Row>& list) {
    for (int row = 0; row < LIST_PAGE_ROWS; ++row) {
        if (row <= list.last_row) {
            draw_list_row(list, row, false);
        } else {
            ListRowTraits<Row>::draw_blank(row);
        }
    }
}

template <typename Row>
bool refresh_list(ListBrowser<Row>& list, int cursor_limit) {
    // Read before the reload replaces the rows. This record may be the deleted one; the load then
    // begins with the next match.
    uint32_t top_record = record_of_entry(list, list.top);
    // A limit of -1, from a page of one row, gives 0.
    int cursor = std::max(0, std::min(list.cursor, cursor_limit));
    if (!reload(list, top_record)) {
        if (list.broken) {
            return false;
        }
        // Nothing is left from the top row on, so the nearest match before it becomes the only
        // row.
        PreviousMatch previous = find_previous(list, top_record, 1);
        if (!previous.found || !reload(list, previous.record)) {
            return false;
        }
        cursor = 0;
    }
    list.last_row = last_row_for(list.count);
    list.cursor = std::min(cursor, list.last_row);
    draw_list_page(list);
    return true;
}

template <typename Row>
Reread reread_after_change(ListBrowser<Row>& list) {
    const Row wanted = list.cursor_row();
    uint32_t record = find_row_record(list, wanted);
    if (record != NO_RECORD) {
        // As many matches before it as rows stood above the cursor.
        PreviousMatch previous = find_previous(list, record, list.cursor);
        uint32_t start = list.cursor > 0 && previous.found ? previous.record : record;
        if (reload(list, start)) {
            list.first_match = std::min(list.first_match, start);
            list.last_row = last_row_for(list.count);
            for (int entry = 0; entry <= list.last_row; ++entry) {
                if (record_of_entry(list, entry) == record) {
                    list.cursor = entry;
                    draw_list_page(list);
                    return Reread::SAME_ROW;
                }
            }
        }
        if (list.broken) {
            return Reread::NOTHING_LEFT;
        }
    }
    return refresh_list(list, list.cursor) ? Reread::OTHER_ROW : Reread::NOTHING_LEFT;
}

template <typename Row>
bool refresh_or_close(ListBrowser<Row>& list, int cursor_limit) {
    if (refresh_list(list, cursor_limit)) {
        return true;
    }
    tell_list_empty(list);
    return false;
}

template <typename Row>
bool reread_or_close(ListBrowser<Row>& list) {
    if (reread_after_change(list) != Reread::NOTHING_LEFT) {
        return true;
    }
    tell_list_empty(list);
    return false;
}

template <typename Row>
bool reread_if_changed(ListBrowser<Row>& list, ShownChange change) {
    if (change == ShownChange::WRITTEN) {
        note_own_change(list.change_count);
    }
    return change != ShownChange::CATALOGUE_CHANGED || reread_or_close(list);
}

template <typename Row>
void run_list_keys(ListBrowser<Row>& list,
                   std::span<const ListKeyAction<std::type_identity_t<Row>>> actions) {
    while (!quit_requested() && !list.broken) {
        draw_list_row(list, list.cursor, true);
        Key key = read_key();
        if (key == KEY_ESC) {
            return;
        }
        if (noted_change_count() != list.change_count) {
            Reread reread = reread_after_change(list);
            if (reread == Reread::NOTHING_LEFT) {
                tell_list_empty(list);
                return;
            }
            if (reread == Reread::OTHER_ROW) {
                continue;
            }
        }
        if (handle_paging_key(list, key)) {
            continue;
        }
        handle_window_key(key);
        for (const ListKeyAction<Row>& action : actions) {
            if (action.key == key && !action.act(list)) {
                return;
            }
        }
    }
}

// The lists of the program.
template bool allocate_list_rows(ListBrowser<DiskListEntry>&, int);
template bool allocate_list_rows(ListBrowser<FileListEntry>&, int);
template void free_list_rows(ListBrowser<DiskListEntry>&);
template void free_list_rows(ListBrowser<FileListEntry>&);
template bool prepare_list_rows(ListBrowser<DiskListEntry>&, int);
template bool prepare_list_rows(ListBrowser<FileListEntry>&, int);
template bool load_first_rows(ListBrowser<DiskListEntry>&);
template bool load_first_rows(ListBrowser<FileListEntry>&);
template uint32_t record_of_entry(const ListBrowser<DiskListEntry>&, int);
template uint32_t record_of_entry(const ListBrowser<FileListEntry>&, int);
template void draw_list_page(const ListBrowser<DiskListEntry>&);
template void draw_list_page(const ListBrowser<FileListEntry>&);
template bool refresh_list(ListBrowser<DiskListEntry>&, int);
template bool refresh_list(ListBrowser<FileListEntry>&, int);
template Reread reread_after_change(ListBrowser<DiskListEntry>&);
template Reread reread_after_change(ListBrowser<FileListEntry>&);
template bool refresh_or_close(ListBrowser<DiskListEntry>&, int);
template bool refresh_or_close(ListBrowser<FileListEntry>&, int);
template bool reread_or_close(ListBrowser<DiskListEntry>&);
template bool reread_or_close(ListBrowser<FileListEntry>&);
template bool reread_if_changed(ListBrowser<DiskListEntry>&, ShownChange);
template bool reread_if_changed(ListBrowser<FileListEntry>&, ShownChange);
template void run_list_keys(ListBrowser<DiskListEntry>&,
                            std::span<const ListKeyAction<DiskListEntry>>);
template void run_list_keys(ListBrowser<FileListEntry>&,
                            std::span<const ListKeyAction<FileListEntry>>);
