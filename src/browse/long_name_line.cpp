#include "browse/long_name_line.h"

#include "platform/terminal/cp437_utf8.h"
#include "tui/disk_operation.h"
#include "tui/screen.h"

namespace {

constexpr int16_t LINE_ROW = 24;
// The path from x 1; one blank stays at either end of the row.
constexpr size_t LINE_ROOM = SCREEN_COLS - 2;
constexpr const char* CUT_MARK = "...";
// What the screen shows for a character that the internal code page cannot hold.
constexpr char NOT_HELD = '?';

// A UTF-8 text in the internal code page, character by character.
std::string screen_text(std::string_view utf8) {
    std::string out;
    size_t at = 0;
    while (at < utf8.size()) {
        char32_t code_point = 0;
        bool good = next_utf8_character(utf8, at, code_point);
        std::optional<uint8_t> byte = good ? internal_code_page_byte(code_point) : std::nullopt;
        out.push_back(byte ? static_cast<char>(*byte) : NOT_HELD);
    }
    return out;
}

void put_line(const std::string& text, uint8_t attribute) {
    WindowRect saved{};
    save_window_rect(saved);
    set_window(0, LINE_ROW, SCREEN_COLS - 1, LINE_ROW);
    goto_xy(0, 0);
    put_repeat(" ", attribute, SCREEN_COLS);
    goto_xy(0, 0);
    put_text(text.c_str(), attribute);
    load_window_rect(saved);
}

// The details of the row's file, or none: a member of an archive has no record of its own.
FileDetails details_of_row(LongNameLine& line, const FileListEntry& row, uint64_t change_count) {
    FileDetails details;
    if (is_member_row(row)) {
        return details;
    }
    // Learning where the entries lie reads the side file through: WAIT shows then.
    bool learning = names_pass_due(line.names, change_count);
    bool found = false;
    run_disk_operation(
        [&] { found = shown_file_details(line.names, change_count, shown_record(row), details); },
        learning ? Busy::SHOWN : Busy::HIDDEN);
    return found ? details : FileDetails{};
}

} // namespace

std::string long_name_line_text(const FileDetails& details, const char* dir_path) {
    if (details.long_name.empty()) {
        return "";
    }
    std::string path =
        screen_text(details.long_folder.empty() ? std::string_view(dir_path) : details.long_folder);
    path += screen_text(details.long_name);
    if (path.size() > LINE_ROOM) {
        path =
            CUT_MARK + path.substr(path.size() - (LINE_ROOM - std::string_view(CUT_MARK).size()));
    }
    return " " + path;
}

void show_long_name_line(LongNameLine& line, const FileListEntry& row, uint64_t change_count) {
    std::string text = long_name_line_text(details_of_row(line, row, change_count), row.dir_path);
    if (text.empty()) {
        if (line.showing) {
            draw_key_help(line.key_help, line.highlight_attr, line.normal_attr);
            line.showing = false;
        }
        return;
    }
    if (line.showing && text == line.shown) {
        return;
    }
    put_line(text, line.normal_attr);
    line.showing = true;
    line.shown = text;
}
