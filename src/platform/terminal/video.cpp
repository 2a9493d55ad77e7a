#include "platform/terminal/video.h"

#include "platform/terminal/cp437_utf8.h"
#include "platform/terminal/terminal.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

enum class Backend { NONE, TERMINAL, HEADLESS };

Backend backend = Backend::NONE;
uint8_t cells[VIDEO_BYTES];
int mode = VIDEO_MODE_COLOUR;
int page = 0;
int cursor_col = 0;
int cursor_row = 0;
uint16_t cursor_shape = 0x0607;
int screen_code_page = 0;
std::chrono::steady_clock::time_point last_flush;

void clear_cells(uint8_t* target) {
    for (int i = 0; i < VIDEO_BYTES; i += 2) {
        target[i] = ' ';
        target[i + 1] = 0x07;
    }
}

void scroll_up(uint8_t* target) {
    std::memmove(target, target + std::ptrdiff_t{VIDEO_COLS} * 2,
                 size_t{VIDEO_ROWS - 1} * VIDEO_COLS * 2);
    for (int col = 0; col < VIDEO_COLS; ++col) {
        target[static_cast<size_t>((VIDEO_ROWS - 1) * VIDEO_COLS + col) * 2] = ' ';
        target[((VIDEO_ROWS - 1) * VIDEO_COLS + col) * 2 + 1] = 0x07;
    }
}

void teletype(char ch) {
    if (cursor_row >= VIDEO_ROWS) {
        cursor_row = VIDEO_ROWS - 1;
    }
    if (ch == '\n') {
        cursor_col = 0;
        ++cursor_row;
    } else if (ch == '\r') {
        cursor_col = 0;
    } else {
        cells[static_cast<size_t>(cursor_row * VIDEO_COLS + cursor_col) * 2] =
            static_cast<uint8_t>(ch);
        if (++cursor_col == VIDEO_COLS) {
            cursor_col = 0;
            ++cursor_row;
        }
    }
    if (cursor_row == VIDEO_ROWS) {
        scroll_up(cells);
        cursor_row = VIDEO_ROWS - 1;
    }
}

} // namespace

uint8_t* video_memory() {
    return cells;
}

int video_get_mode() {
    return mode;
}
int video_get_page() {
    return page;
}

void video_set_mode(int new_mode) {
    mode = new_mode;
    page = 0;
    clear_cells(cells);
    cursor_col = 0;
    cursor_row = 0;
    if (backend == Backend::TERMINAL) {
        terminal_invalidate(); // whatever was printed before is gone from our screen
    }
}

void video_select_page(int new_page) {
    page = new_page;
}

void video_get_cursor(int& col, int& row) {
    col = cursor_col;
    row = cursor_row;
}

void video_set_cursor(int col, int row) {
    cursor_col = col;
    cursor_row = row;
}

uint16_t video_get_cursor_shape() {
    return cursor_shape;
}
void video_set_cursor_shape(uint16_t shape) {
    cursor_shape = shape;
}

void video_set_code_page(int code_page) {
    screen_code_page = code_page;
}

void video_flush() {
    last_flush = std::chrono::steady_clock::now();
    if (backend == Backend::TERMINAL) {
        terminal_present(cells, cursor_col, cursor_row, screen_code_page);
    }
}

void video_flush_if_due() {
    if (backend != Backend::TERMINAL) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - last_flush >= std::chrono::milliseconds(30)) {
        video_flush();
    }
}

void video_enter_dos_screen() {
    if (backend == Backend::TERMINAL) {
        terminal_enter_dos_screen();
    }
}

void video_leave_dos_screen() {
    if (backend == Backend::TERMINAL) {
        terminal_leave_dos_screen(); // the terminal forgets what it showed: all is sent
        video_flush();
    }
}

void video_write_console(const char* text) {
    if (backend == Backend::TERMINAL) {
        // The text is in the internal code page; the terminal shows UTF-8.
        std::fputs(internal_to_utf8(text).c_str(), stdout);
        std::fflush(stdout);
        return;
    }
    for (; *text; ++text) {
        teletype(*text);
    }
}

bool video_open_terminal() {
    if (!terminal_open()) {
        return false;
    }
    backend = Backend::TERMINAL;
    // The terminal's own content is the DOS screen; our cells start blank.
    mode = terminal_is_monochrome() ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR;
    page = 0;
    clear_cells(cells);
    return true;
}

void video_close_terminal() {
    if (backend == Backend::TERMINAL) {
        terminal_close();
        backend = Backend::NONE;
    }
}

bool video_terminal_active() {
    return backend == Backend::TERMINAL;
}

void video_open_headless(bool monochrome) {
    backend = Backend::HEADLESS;
    mode = monochrome ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR;
    page = 0;
    clear_cells(cells);
    cursor_col = 0;
    cursor_row = 0;
    cursor_shape = 0x0607;
    screen_code_page = 0;
}

void video_close_headless() {
    if (backend == Backend::HEADLESS) {
        backend = Backend::NONE;
    }
}

bool video_headless_active() {
    return backend == Backend::HEADLESS;
}

void headless_dump_screen(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    for (int row = 0; row < VIDEO_ROWS; ++row) {
        char line[VIDEO_COLS + 1];
        for (int col = 0; col < VIDEO_COLS; ++col) {
            uint8_t ch = cells[static_cast<size_t>(row * VIDEO_COLS + col) * 2];
            line[col] = (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '.';
        }
        line[VIDEO_COLS] = 0;
        std::fprintf(stderr, "%2d|%s|\n", row, line);
    }
}
