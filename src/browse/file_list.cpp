#include "browse/file_list.h"

#include "archive/archive_listing.h"
#include "browse/archive_of_entry.h"
#include "browse/comments.h"
#include "browse/deletion.h"
#include "browse/list_browser.h"
#include "browse/list_window.h"
#include "browse/reports.h"

namespace {

// The lines stand where put_file_columns has its separators: 12 name columns from x 1 put the
// first at 13, 4 disk columns the next at 18.
constexpr ListLook FILE_LIST_LOOK{
    .frame_attr = UiAttr::FILE_LIST,
    .highlight_attr = UiAttr::FILE_LIST_CURSOR,
    .title_attr = UiAttr::FILE_LIST_TITLES,
    .column_lines = {13, 18, 28, 37},
    .column_line_count = 4,
    .titles = {{4, "Name"}, {14, "Disk"}, {20, "  Size"}, {31, "Date"}, {52, "Comment"}},
    .title_count = 5,
    .key_help = "\x14 F5 Comment \x14    \x14 F6 Print \x14    \x14 F7 To file \x14    \x14 F8 "
                "Delete \x14   "
                "\x14 ENTER List archive \x14"};

using FileList = ListBrowser<FileListEntry>;

FileListMode list_mode(const FileList& list) {
    return list.filter.file_mode;
}

// F8. False when the list has to close. A member has no record to delete.
bool delete_cursor_file(FileList& list) {
    if (is_member_row(list.cursor_row())) {
        return true;
    }
    switch (delete_file_entry(list.cursor_row())) {
    case ShownChange::WRITTEN:
        return refresh_or_close(list, list.last_row - 1);
    case ShownChange::CATALOGUE_CHANGED:
        return reread_or_close(list);
    case ShownChange::FAILED:
        break;
    }
    return true;
}

// On a member's row, its archive's listing.
bool list_archive(FileList& list) {
    const FileListEntry& row = list.cursor_row();
    if (is_member_row(row)) {
        open_archive_listing(row.dir_path, row.archive, row.disk_id);
    } else {
        list_archive_of_entry(row);
    }
    return true;
}

bool edit_comment(FileList& list) {
    if (is_member_row(list.cursor_row())) {
        return true; // a member has no comment of its own
    }
    return reread_if_changed(list, edit_file_comment(list.cursor_row()));
}

bool print_list(FileList& list) {
    print_file_list(list_mode(list), list.filter.key.text);
    return true;
}

bool export_list(FileList& list) {
    export_file_list(list_mode(list), list.filter.key.text);
    return true;
}

constexpr ListKeyAction<FileListEntry> FILE_LIST_KEYS[] = {
    {KEY_ENTER, list_archive}, {KEY_F5, edit_comment},       {KEY_F6, print_list},
    {KEY_F7, export_list},     {KEY_F8, delete_cursor_file},
};

} // namespace

void show_file_list(FileListMode mode, const char* key, int16_t requested_capacity) {
    show_file_list(make_file_filter(mode, key), requested_capacity);
}

void show_file_list(const ListFilter& filter, int16_t requested_capacity) {
    FileList list;
    list.filter = filter;
    ListRowsGuard<FileListEntry> guard{list};
    if (!prepare_list_rows(list, requested_capacity)) {
        return;
    }
    ListScreen screen;
    if (!open_list_window(FILE_LIST_LOOK, screen)) {
        return;
    }
    draw_list_page(list);
    run_list_keys(list, FILE_LIST_KEYS);
    close_list_window(screen);
}
