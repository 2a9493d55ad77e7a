#include "browse/disk_list.h"

#include "browse/browse_commands.h"

#include "browse/comments.h"
#include "browse/deletion.h"
#include "browse/file_list.h"
#include "browse/list_browser.h"
#include "browse/list_window.h"
#include "browse/reports.h"
#include "tui/dialogs.h"
#include "tui/quit_request.h"

namespace {

constexpr ListLook DISK_LIST_LOOK{
    .frame_attr = UiAttr::DISK_LIST,
    .highlight_attr = UiAttr::DISK_LIST_CURSOR,
    .title_attr = UiAttr::DISK_LIST_TITLES,
    .column_lines = {5, 14, 24, 0},
    .column_line_count = 3,
    .titles = {{1, "Disk"}, {8, "Type"}, {17, "Free"}, {47, "Comment"}, {0, ""}},
    .title_count = 4,
    .key_help = "\x14 F5 Comment \x14     \x14 F6 Print \x14    \x14 F7 To file \x14    \x14 F8 "
                "Delete \x14    "
                " "
                "\x14 ENTER Disk list \x14"};

using DiskList = ListBrowser<DiskListEntry>;

// ENTER. The file list may have measured the disk again, which stores its record in the
// first free slot: the rows are read anew so that none names a slot that no longer holds
// its disk.
bool open_cursor_disk(DiskList& list) {
    show_file_list(FileListMode::OF_DISK, list.cursor_row().disk_id, DISK_FILES_FROM_LIST_CAPACITY);
    return quit_requested() || refresh_or_close(list, list.last_row);
}

bool delete_cursor_disk(DiskList& list) {
    const DiskListEntry& entry = list.cursor_row();
    if (ask_pair("Delete disk ", entry.disk_id, " from database ?", ButtonPair::YES_NO) !=
        PairAnswer::FIRST) {
        return true;
    }
    ShownChange change = delete_disk_entry(entry);
    if (change == ShownChange::CATALOGUE_CHANGED) {
        return reread_or_close(list);
    }
    return refresh_or_close(list, list.last_row - 1);
}

bool edit_comment(DiskList& list) {
    return reread_if_changed(list, edit_disk_comment(list.cursor_row()));
}

bool print_list(DiskList&) {
    print_disk_list();
    return true;
}

bool export_list(DiskList&) {
    export_disk_list();
    return true;
}

constexpr ListKeyAction<DiskListEntry> DISK_LIST_KEYS[] = {
    {KEY_ENTER, open_cursor_disk}, {KEY_F5, edit_comment},       {KEY_F6, print_list},
    {KEY_F7, export_list},         {KEY_F8, delete_cursor_disk},
};

} // namespace

void show_disk_list(DiskListMode mode, const char* keyword) {
    DiskList list;
    list.filter = make_disk_filter(mode, keyword);
    ListRowsGuard<DiskListEntry> guard{list};
    if (!prepare_list_rows(list, DISK_LIST_CAPACITY)) {
        return;
    }
    ListScreen screen;
    if (!open_list_window(DISK_LIST_LOOK, screen)) {
        return;
    }
    draw_list_page(list);
    run_list_keys(list, DISK_LIST_KEYS);
    close_list_window(screen);
}

void show_disk_list() {
    show_disk_list(DiskListMode::ALL, "");
}
