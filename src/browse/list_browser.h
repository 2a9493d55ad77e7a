// One run of a list: its row buffer, the window of consecutive matches it holds, the page
// shown from it and the cursor. Shared by the disk list and the file lists, which differ
// only in their rows (see ListRowTraits) and the keys that act on a row.
#pragma once

#include "browse/list_filter.h"
#include "browse/list_rows.h"
#include "browse/record_edit.h"
#include "platform/terminal/key.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

constexpr int LIST_PAGE_ROWS = 18;
constexpr int PAGE_STEP = 17;
constexpr int MIN_LIST_CAPACITY = 18;
constexpr size_t MAX_LIST_BUFFER_BYTES = 65535;

template <typename Row>
struct ListBrowser {
    ListFilter filter;
    Row* rows = nullptr;
    int capacity = 0;
    int count = 0;    // rows loaded
    int top = 0;      // the row shown on page row 0
    int cursor = 0;   // page row, 0 to last_row
    int last_row = 0; // last page row in use
    // Backward searches stop here: the first match of the opening load.
    uint32_t first_match = 0;
    // Set when a reload was cut short by a disk error: the rows are no longer trustworthy
    // and the list must close.
    bool broken = false;
    // The catalogue's change count noted before the rows were read: another program's
    // change makes it differ.
    uint64_t change_count = 0;

    Row& cursor_row() { return rows[top + cursor]; }
};

// The requested capacity is halved while the buffer cannot be had or would exceed 64 KB.
// False, with nothing allocated, below MIN_LIST_CAPACITY.
template <typename Row>
bool allocate_list_rows(ListBrowser<Row>& list, int requested);
template <typename Row>
void free_list_rows(ListBrowser<Row>& list);

// Frees the rows on every way out of a list.
template <typename Row>
struct ListRowsGuard {
    ListBrowser<Row>& list;
    ~ListRowsGuard() { free_list_rows(list); }
};

// Allocates the rows and makes the opening load, telling the user when the list cannot
// open ("Not enough memory for this option !", "Nothing was found in the database !").
template <typename Row>
bool prepare_list_rows(ListBrowser<Row>& list, int requested);

// The opening load from record 0; false when nothing matched (or a disk error).
template <typename Row>
bool load_first_rows(ListBrowser<Row>& list);

template <typename Row>
uint32_t record_of_entry(const ListBrowser<Row>& list, int entry);
// Draws rows 0 to last_row and blanks the rest of the page.
template <typename Row>
void draw_list_page(const ListBrowser<Row>& list);

// After the catalogue changed under the list: reload from the record of the top row and
// keep the cursor at most at cursor_limit. False when no row is left to show (or the
// rows were lost to a disk error); the page is redrawn otherwise.
template <typename Row>
bool refresh_list(ListBrowser<Row>& list, int cursor_limit);

enum class Reread {
    SAME_ROW,     // the cursor is on the disk or file it was on
    OTHER_ROW,    // that one is gone: the rows are read from the top row's record on
    NOTHING_LEFT, // no row is left to show (or the rows were lost to a disk error)
};
// After another program changed the catalogue: reads the rows again with the cursor on the
// disk or file it was on, wherever the catalogue now holds it (looked for first in its own
// slot), on the same page row where the matches before it allow. The page is redrawn unless
// nothing is left.
template <typename Row>
Reread reread_after_change(ListBrowser<Row>& list);

// refresh_list and reread_after_change for a list that closes when nothing is left: false,
// after the list's EMPTY_MESSAGE (unless a disk error broke the rows), when it must close.
template <typename Row>
bool refresh_or_close(ListBrowser<Row>& list, int cursor_limit);
template <typename Row>
bool reread_or_close(ListBrowser<Row>& list);
// After a change made from a row and shown in it: the rows read again when another program's
// change was found instead (then false when nothing is left to show); otherwise true, the
// change noted as the list's own.
template <typename Row>
bool reread_if_changed(ListBrowser<Row>& list, ShownChange change);

// A key a list acts on beyond paging, Esc, F3 and F10; `act` answers false when the list
// has to close. A list adds a key by adding a row to its table.
template <typename Row>
struct ListKeyAction {
    Key key;
    bool (*act)(ListBrowser<Row>& list);
};

// The key loop of every list: runs until Esc, a quit request, a disk error that broke the
// rows, or an action that closes the list. The paging keys move the cursor; F3 runs a
// program of the program menu and F10 asks to quit; the other keys go to `actions`. Before
// a key is acted on, a catalogue changed since the rows were read has them read again
// (reread_after_change); when the cursor's disk or file is gone, the key is not acted on.
template <typename Row>
void run_list_keys(ListBrowser<Row>& list,
                   std::span<const ListKeyAction<std::type_identity_t<Row>>> actions);
