// One run of a list: its row buffer, the window of consecutive matches it holds, the page
// shown from it and the cursor. Shared by the disk list and the file lists, which differ
// only in their records, their rows and the keys that act on a row.
#pragma once

#include "browse/list_filter.h"
#include "platform/key.h"

#include <cstddef>
#include <cstdint>

constexpr int LIST_PAGE_ROWS = 18;
constexpr int PAGE_STEP = 17;
constexpr int MIN_LIST_CAPACITY = 18;
constexpr size_t MAX_LIST_BUFFER_BYTES = 65535;

struct ListBrowser {
    ListFilter filter;
    void* rows = nullptr; // DiskListEntry or FileListEntry, after filter.kind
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
};

// The requested capacity is halved while the buffer cannot be had or would exceed 64 KB.
// False, with nothing allocated, below MIN_LIST_CAPACITY.
bool allocate_list_rows(ListBrowser& list, int requested);
void free_list_rows(ListBrowser& list);

// Frees the rows on every way out of a list.
struct ListRowsGuard {
    ListBrowser& list;
    ~ListRowsGuard() { free_list_rows(list); }
};

// Allocates the rows and makes the opening load, telling the user when the list cannot
// open ("Not enough memory for this option !", "Nothing was found in the database !").
bool prepare_list_rows(ListBrowser& list, int requested);

// The opening load from record 0; false when nothing matched (or a disk error).
bool load_first_rows(ListBrowser& list);

uint32_t record_of_entry(const ListBrowser& list, int entry);
void draw_list_row(const ListBrowser& list, int row, bool highlighted);
// Draws rows 0 to last_row and blanks the rest of the page.
void draw_list_page(const ListBrowser& list);

// Up, Down, PgUp, PgDn, Home and End, reloading the buffer by record number when the
// cursor leaves it. False for any other scan code.
bool handle_paging_key(ListBrowser& list, Key key);

// After the catalogue changed under the list: reload from the record of the top row and
// keep the cursor at most at cursor_limit. False when no row is left to show (or the
// rows were lost to a disk error); the page is redrawn otherwise.
bool refresh_list(ListBrowser& list, int cursor_limit);
