#include "browse/list_browser.h"

#include "browse/disk_rows.h"
#include "browse/file_rows.h"
#include "platform/keyboard.h"
#include "platform/system.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

#include <algorithm>
#include <cstring>

namespace {

size_t entry_size(const ListBrowser& list) {
    return list.filter.kind == DISK_RECORDS ? sizeof(DiskListEntry) : sizeof(FileListEntry);
}

const DiskListEntry* disk_rows(const ListBrowser& list) {
    return static_cast<const DiskListEntry*>(list.rows);
}

const FileListEntry* file_rows(const ListBrowser& list) {
    return static_cast<const FileListEntry*>(list.rows);
}

uint8_t row_attribute(const ListBrowser& list, bool highlighted) {
    if (list.filter.kind == DISK_RECORDS) {
        return ui_attr(highlighted ? UiAttr::DISK_LIST_CURSOR : UiAttr::DISK_LIST);
    }
    return ui_attr(highlighted ? UiAttr::FILE_LIST_CURSOR : UiAttr::FILE_LIST);
}

int last_row_for(int rows_from_top) {
    return std::min(rows_from_top - 1, LIST_PAGE_ROWS - 1);
}

// Loads the buffer from `start`. A pass that finds nothing leaves the buffer and the
// state as they were; one cut short by a disk error marks the list broken.
bool reload(ListBrowser& list, uint32_t start) {
    ListLoad load = list.filter.kind == DISK_RECORDS
                        ? load_disk_entries(static_cast<DiskListEntry*>(list.rows), list.capacity,
                                            start, list.filter)
                        : load_file_entries(static_cast<FileListEntry*>(list.rows), list.capacity,
                                            start, list.filter);
    if (load.abandoned) {
        list.broken = true;
        return false;
    }
    if (load.count == 0) {
        return false;
    }
    list.count = load.count;
    list.top = 0;
    return true;
}

PreviousMatch find_previous(const ListBrowser& list, uint32_t n, int wanted) {
    return find_previous_match(list.filter, n, wanted, list.first_match);
}

void move_cursor(ListBrowser& list, int row) {
    draw_list_row(list, list.cursor, false);
    list.cursor = row;
}

void show_reloaded(ListBrowser& list, bool cursor_on_last) {
    list.last_row = last_row_for(list.count);
    list.cursor = cursor_on_last ? list.last_row : 0;
    draw_list_page(list);
}

void key_down(ListBrowser& list) {
    if (list.cursor < list.last_row) {
        move_cursor(list, list.cursor + 1);
    } else if (list.top + list.last_row + 1 < list.count) {
        ++list.top;
        draw_list_page(list);
    } else if (list.count == list.capacity && reload(list, record_of_entry(list, list.top + 1))) {
        show_reloaded(list, true);
    }
}

void key_up(ListBrowser& list) {
    if (list.cursor > 0) {
        move_cursor(list, list.cursor - 1);
    } else if (list.top > 0) {
        --list.top;
        list.last_row = last_row_for(list.count - list.top);
        draw_list_page(list);
    } else {
        PreviousMatch previous = find_previous(list, record_of_entry(list, 0), 1);
        if (previous.found && reload(list, previous.record)) {
            show_reloaded(list, false);
        }
    }
}

void key_page_down(ListBrowser& list) {
    if (list.last_row < LIST_PAGE_ROWS - 1) {
        move_cursor(list, list.last_row);
    } else if (list.top + 2 * PAGE_STEP + 1 <= list.count) {
        list.top += PAGE_STEP;
        list.cursor = 0;
        list.last_row = LIST_PAGE_ROWS - 1;
        draw_list_page(list);
    } else if (list.count < list.capacity) {
        list.top += PAGE_STEP;
        list.cursor = 0;
        list.last_row = list.count - list.top - 1;
        draw_list_page(list);
    } else if (reload(list, record_of_entry(list, list.top + PAGE_STEP))) {
        show_reloaded(list, false);
    }
}

void key_page_up(ListBrowser& list) {
    if (list.top >= PAGE_STEP) {
        list.top -= PAGE_STEP;
        list.last_row = LIST_PAGE_ROWS - 1;
        list.cursor = LIST_PAGE_ROWS - 1;
        draw_list_page(list);
        return;
    }
    PreviousMatch previous = find_previous(list, record_of_entry(list, list.top), PAGE_STEP);
    if (previous.found) {
        if (reload(list, previous.record)) {
            show_reloaded(list, true);
        }
    } else {
        move_cursor(list, 0);
    }
}

void key_home(ListBrowser& list) {
    if (reload(list, 0)) {
        show_reloaded(list, false);
    }
}

void key_end(ListBrowser& list) {
    if (list.last_row < LIST_PAGE_ROWS - 1) {
        move_cursor(list, list.last_row);
        return;
    }
    uint32_t slots = count_records(list.filter.kind);
    if (slots == 0) {
        return;
    }
    // The search looks at the records before the last one; the reload takes the last in.
    PreviousMatch previous = find_previous(list, slots - 1, PAGE_STEP);
    if (reload(list, previous.found ? previous.record : slots - 1)) {
        show_reloaded(list, true);
    }
}

} // namespace

bool allocate_list_rows(ListBrowser& list, int requested) {
    size_t size = entry_size(list);
    for (int capacity = requested; capacity >= MIN_LIST_CAPACITY; capacity /= 2) {
        if (size * static_cast<size_t>(capacity) > MAX_LIST_BUFFER_BYTES) {
            continue;
        }
        void* rows = mem_alloc(size * static_cast<size_t>(capacity));
        if (rows) {
            std::memset(rows, 0, size * static_cast<size_t>(capacity));
            list.rows = rows;
            list.capacity = capacity;
            return true;
        }
    }
    return false;
}

void free_list_rows(ListBrowser& list) {
    mem_free(list.rows);
    list.rows = nullptr;
}

bool load_first_rows(ListBrowser& list) {
    list.first_match = 0;
    if (!reload(list, 0)) {
        return false;
    }
    // A disk's record moves to the first free slot when the disk is measured again, which
    // may lie before the first disk the list found; the disk file is small enough to be
    // searched back to its start.
    if (list.filter.kind == FILE_RECORDS) {
        list.first_match = record_of_entry(list, 0);
    }
    list.cursor = 0;
    list.last_row = last_row_for(list.count);
    return true;
}

bool prepare_list_rows(ListBrowser& list, int requested) {
    if (!allocate_list_rows(list, requested)) {
        message_box("Not enough memory for this option !", "", "");
        return false;
    }
    if (!load_first_rows(list)) {
        message_box("Nothing was found in the database !", "", "");
        return false;
    }
    return true;
}

uint32_t record_of_entry(const ListBrowser& list, int entry) {
    int32_t index = list.filter.kind == DISK_RECORDS ? disk_rows(list)[entry].record_index
                                                     : file_rows(list)[entry].record_index;
    return static_cast<uint32_t>(index);
}

void draw_list_row(const ListBrowser& list, int row, bool highlighted) {
    uint8_t attribute = row_attribute(list, highlighted);
    int entry = list.top + row;
    if (list.filter.kind == DISK_RECORDS) {
        draw_disk_row(disk_rows(list)[entry], row, attribute);
    } else {
        draw_file_row(file_rows(list)[entry], row, attribute);
    }
}

void draw_list_page(const ListBrowser& list) {
    for (int row = 0; row < LIST_PAGE_ROWS; ++row) {
        if (row <= list.last_row) {
            draw_list_row(list, row, false);
        } else if (list.filter.kind == DISK_RECORDS) {
            draw_blank_disk_row(row);
        } else {
            draw_blank_file_row(row);
        }
    }
}

bool handle_paging_key(ListBrowser& list, Key key) {
    switch (key.scan) {
    case SCAN_DOWN:
        key_down(list);
        return true;
    case SCAN_UP:
        key_up(list);
        return true;
    case SCAN_PGDN:
        key_page_down(list);
        return true;
    case SCAN_PGUP:
        key_page_up(list);
        return true;
    case SCAN_HOME:
        key_home(list);
        return true;
    case SCAN_END:
        key_end(list);
        return true;
    default:
        return false;
    }
}

bool refresh_list(ListBrowser& list, int cursor_limit) {
    uint32_t top_record = record_of_entry(list, list.top);
    int cursor = std::max(0, std::min(list.cursor, cursor_limit));
    if (!reload(list, top_record)) {
        if (list.broken) {
            return false;
        }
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
