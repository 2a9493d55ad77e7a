#include "browse/disk_list.h"

#include "browse/browse_commands.h"

#include "browse/comments.h"
#include "browse/deletion.h"
#include "browse/file_list.h"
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

constexpr ListLook DISK_LIST_LOOK{
    6,
    7,
    8,
    {5, 14, 24, 0},
    3,
    {{1, "Disk"}, {8, "Type"}, {17, "Free"}, {47, "Comment"}, {0, ""}},
    4,
    "\x14 F5 Comment \x14     \x14 F6 Print \x14    \x14 F7 To file \x14    \x14 F8 Delete \x14    "
    " "
    "\x14 ENTER Disk list \x14"};

DiskListEntry& cursor_entry(ListBrowser& list) {
    return static_cast<DiskListEntry*>(list.rows)[list.top + list.cursor];
}

// Reloads after the catalogue changed; false (after telling so) when the list must close.
bool refresh_or_close(ListBrowser& list, int cursor_limit) {
    if (refresh_list(list, cursor_limit)) {
        return true;
    }
    if (!list.broken) {
        message_box("Database is empty !", "", "");
    }
    return false;
}

// ENTER. The file list may have measured the disk again, which stores its record in the
// first free slot: the rows are read anew so that none names a slot that no longer holds
// its disk.
bool open_cursor_disk(ListBrowser& list) {
    show_file_list(FILES_OF_DISK, cursor_entry(list).disk_id, DISK_FILES_FROM_LIST_CAPACITY);
    return quit_requested() || refresh_or_close(list, list.last_row);
}

bool delete_cursor_disk(ListBrowser& list) {
    const DiskListEntry& entry = cursor_entry(list);
    if (ask_pair("Delete disk ", entry.disk_id, " from database ?", PAIR_YES_NO) != 1) {
        return true;
    }
    delete_disk_entry(entry);
    return refresh_or_close(list, list.last_row - 1);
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
        edit_disk_comment(cursor_entry(list));
        break;
    case SCAN_F6:
        print_disk_list();
        break;
    case SCAN_F7:
        export_disk_list();
        break;
    case SCAN_F8:
        return delete_cursor_disk(list);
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
            if (!open_cursor_disk(list)) {
                return;
            }
        } else if (key == 27) {
            return;
        } else if (key == 0 && !handle_extended_key(list, get_key())) {
            return;
        }
    }
}

} // namespace

void show_disk_list(DiskListMode mode, const char* keyword) {
    ListBrowser list;
    list.filter = make_disk_filter(mode, keyword);
    ListRowsGuard guard{list};
    if (!prepare_list_rows(list, DISK_LIST_CAPACITY)) {
        return;
    }
    ListScreen screen;
    if (!open_list_window(DISK_LIST_LOOK, screen)) {
        return;
    }
    draw_list_page(list);
    run_keys(list);
    close_list_window(screen);
}

void show_disk_list() {
    show_disk_list(DISKS_ALL, "");
}
