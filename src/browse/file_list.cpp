#include "browse/file_list.h"

#include "browse/comments.h"
#include "browse/deletion.h"
#include "browse/list_browser.h"
#include "browse/list_window.h"
#include "browse/pending_row_actions.h"
#include "browse/reports.h"
#include "platform/keyboard.h"
#include "progmenu/program_menu.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/quit_request.h"

namespace {

constexpr ListLook FILE_LIST_LOOK{
    9,
    10,
    11,
    {13, 18, 28, 37},
    4,
    {{4, "Name"}, {14, "Disk"}, {20, "  Size"}, {31, "Date"}, {52, "Comment"}},
    5,
    "\x14 F5 Comment \x14    \x14 F6 Print \x14    \x14 F7 To file \x14    \x14 F8 Delete \x14   "
    "\x14 ENTER List archive \x14"};

FileListEntry& cursor_entry(ListBrowser& list) {
    return static_cast<FileListEntry*>(list.rows)[list.top + list.cursor];
}

FileListMode list_mode(const ListBrowser& list) {
    return static_cast<FileListMode>(list.filter.mode);
}

// F8. False when the list has to close.
bool delete_cursor_file(ListBrowser& list) {
    if (!delete_file_entry(cursor_entry(list))) {
        return true;
    }
    if (refresh_list(list, list.last_row - 1)) {
        return true;
    }
    if (!list.broken) {
        message_box("Database is empty.", "", "");
    }
    return false;
}

// An extended key; false when the list has to close.
bool handle_extended_key(ListBrowser& list, int16_t scan) {
    if (handle_paging_key(list, scan)) {
        return true;
    }
    switch (scan) {
    case SCAN_F3:
        execute_program();
        break;
    case SCAN_F5:
        edit_file_comment(cursor_entry(list));
        break;
    case SCAN_F6:
        print_file_list(list_mode(list), list.filter.key.text);
        break;
    case SCAN_F7:
        export_file_list(list_mode(list), list.filter.key.text);
        break;
    case SCAN_F8:
        return delete_cursor_file(list);
    case SCAN_F10:
        confirm_quit();
        break;
    default:
        break;
    }
    return true;
}

void run_keys(ListBrowser& list) {
    while (!quit_requested() && !list.broken) {
        draw_list_row(list, list.cursor, true);
        int16_t key = get_key();
        if (key == 13) {
            list_archive_of_entry(cursor_entry(list));
        } else if (key == 27) {
            return;
        } else if (key == 0 && !handle_extended_key(list, get_key())) {
            return;
        }
    }
}

} // namespace

void show_file_list(FileListMode mode, const char* key, int16_t requested_capacity) {
    ListBrowser list;
    list.filter = make_file_filter(mode, key);
    ListRowsGuard guard{list};
    if (!prepare_list_rows(list, requested_capacity)) {
        return;
    }
    ListScreen screen;
    if (!open_list_window(FILE_LIST_LOOK, screen)) {
        return;
    }
    draw_list_page(list);
    run_keys(list);
    close_list_window(screen);
}
