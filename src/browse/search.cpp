#include "browse/browse_commands.h"
#include "browse/disk_list.h"
#include "browse/file_list.h"
#include "platform/base/ascii_text.h"
#include "tui/dialogs.h"
#include "tui/line_editor.h"
#include "tui/pickers.h"

namespace {

FindFilesState remembered;

constexpr int16_t DISK_KEYWORD_LENGTH = 55;
constexpr int16_t PATTERN_LENGTH = 12;
// REPORT_LINE_SIZE leaves room for a key of this length.
constexpr int16_t FILE_KEYWORD_LENGTH = 42;
constexpr int16_t CHOICE_LEFT = 20;
constexpr int16_t CHOICE_TOP = 10;
constexpr int16_t BY_FILENAME = 1;
constexpr int16_t BY_KEYWORD = 2;

// The order must follow BY_FILENAME and BY_KEYWORD, since the picked item counts from 1; nullptr
// ends the list.
const char* const FIND_FILES_ITEMS[] = {" By filename                 ",
                                        " By a keyword in file comment", nullptr};

// A pattern counts as empty before trimming, so blanks alone search as an empty pattern.
void find_files_by_pattern() {
    char pattern[PATTERN_LENGTH + 1] = "";
    if (!edit_line(pattern, PATTERN_LENGTH, " Enter search pattern ", true) || pattern[0] == 0) {
        return;
    }
    trim_spaces(pattern);
    show_file_list(FileListMode::BY_PATTERN, pattern, FOUND_FILES_CAPACITY);
}

void find_files_by_keyword() {
    char keyword[FILE_KEYWORD_LENGTH + 1] = "";
    if (!edit_line(keyword, FILE_KEYWORD_LENGTH, " Enter keyword ", true)) {
        return;
    }
    trim_spaces(keyword);
    if (keyword[0] != 0) {
        show_file_list(FileListMode::BY_KEYWORD, keyword, FOUND_FILES_CAPACITY);
    }
}

} // namespace

void find_disks() {
    char keyword[DISK_KEYWORD_LENGTH + 1] = "";
    if (!edit_line(keyword, DISK_KEYWORD_LENGTH, "  Enter keyword  ", true)) {
        return;
    }
    trim_spaces(keyword);
    if (keyword[0] != 0) {
        show_disk_list(DiskListMode::BY_KEYWORD, keyword);
    }
}

void find_files() {
    int16_t choice = choose_from_list(CHOICE_LEFT, CHOICE_TOP, remembered.choice, FIND_FILES_ITEMS);
    if (choice < 0) {
        message_box("Not enough memory for this option !", "", "");
        return;
    }
    if (choice == 0) {
        return;
    }
    remembered.choice = choice;
    if (choice == BY_FILENAME) {
        find_files_by_pattern();
    } else if (choice == BY_KEYWORD) {
        find_files_by_keyword();
    }
}

int16_t find_files_choice() {
    return remembered.choice;
}

void reset_find_files_state() {
    remembered.reset();
}
