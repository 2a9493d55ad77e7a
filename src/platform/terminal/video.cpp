#include "platform/terminal/video.h"

#include "platform/terminal/cp437_utf8.h"
#include "platform/terminal/terminal.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

enum class Backend { NONE, TERMINAL, HEADLESS };

constexpr uint16_t CURSOR_SHAPE_AT_START = 0x0607;

// The screen's whole state: the back end, the cells, the mode and the cursor.
struct VideoState {
    Backend backend = Backend::NONE;
    uint8_t cells[VIDEO_BYTES] = {};
    int mode = VIDEO_MODE_COLOUR;
    int page = 0;
    int cursor_col = 0;
    int cursor_row = 0;
    uint16_t cursor_shape = CURSOR_SHAPE_AT_START;
    int screen_code_page = 0;
    std::chrono::steady_clock::time_point last_flush;

    // Back to the state at start: no back end, the default mode and cursor.
    void reset() { *this = VideoState{}; }
};

VideoState video;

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
    if (video.cursor_row >= VIDEO_ROWS) {
        video.cursor_row = VIDEO_ROWS - 1;
    }
    if (ch == '\n') {
        video.cursor_col = 0;
        ++video.cursor_row;
    } else if (ch == '\r') {
        video.cursor_col = 0;
    } else {
        video.cells[static_cast<size_t>(video.cursor_row * VIDEO_COLS + video.cursor_col) * 2] =
            static_cast<uint8_t>(ch);
        if (++video.cursor_col == VIDEO_COLS) {
            video.cursor_col = 0;
            ++video.cursor_row;
        }
    }
    if (video.cursor_row == VIDEO_ROWS) {
        scroll_up(video.cells);
        video.cursor_row = VIDEO_ROWS - 1;
    }
}

} // namespace

uint8_t* video_memory() {
    return video.cells;
}

int video_get_mode() {
    return video.mode;
}
int video_get_page() {
    return video.page;
}

void video_set_mode(int new_mode) {
    video.mode = new_mode;
    video.page = 0;
    clear_cells(video.cells);
    video.cursor_col = 0;
    video.cursor_row = 0;
    if (video.backend == Backend::TERMINAL) {
        terminal_invalidate(); // whatever was printed before is gone from our screen
    }
}

void video_select_page(int new_page) {
    video.page = new_page;
}

void video_get_cursor(int& col, int& row) {
    col = video.cursor_col;
    row = video.cursor_row;
}

void video_set_cursor(int col, int row) {
    video.cursor_col = col;
    video.cursor_row = row;
}

uint16_t video_get_cursor_shape() {
    return video.cursor_shape;
}
void video_set_cursor_shape(uint16_t shape) {
    video.cursor_shape = shape;
}

void video_set_code_page(int code_page) {
    video.screen_code_page = code_page;
}

void video_flush() {
    video.last_flush = std::chrono::steady_clock::now();
    if (video.backend == Backend::TERMINAL) {
        terminal_present(video.cells, video.cursor_col, video.cursor_row, video.screen_code_page);
    }
}

void video_flush_if_due() {
    if (video.backend != Backend::TERMINAL) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - video.last_flush >= std::chrono::milliseconds(30)) {
        video_flush();
    }
}

void video_enter_dos_screen() {
    if (video.backend == Backend::TERMINAL) {
        terminal_enter_dos_screen();
    }
}

void video_leave_dos_screen() {
    if (video.backend == Backend::TERMINAL) {
        terminal_leave_dos_screen(); // the terminal forgets what it showed: all is sent
        video_flush();
    }
}

void video_write_console(const char* text) {
    if (video.backend == Backend::TERMINAL) {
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
    video.backend = Backend::TERMINAL;
    // The terminal's own content is the DOS screen; our cells start blank.
    video.mode = terminal_is_monochrome() ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR;
    video.page = 0;
    clear_cells(video.cells);
    return true;
}

void video_close_terminal() {
    if (video.backend == Backend::TERMINAL) {
        terminal_close();
        video.backend = Backend::NONE;
    }
}

bool video_terminal_active() {
    return video.backend == Backend::TERMINAL;
}

void video_open_headless(bool monochrome) {
    video.reset();
    video.backend = Backend::HEADLESS;
    video.mode = monochrome ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR;
    clear_cells(video.cells);
}

void video_close_headless() {
    if (video.backend == Backend::HEADLESS) {
        video.backend = Backend::NONE;
    }
}

bool video_headless_active() {
    return video.backend == Backend::HEADLESS;
}

void headless_dump_screen(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    for (int row = 0; row < VIDEO_ROWS; ++row) {
        char line[VIDEO_COLS + 1];
        for (int col = 0; col < VIDEO_COLS; ++col) {
            uint8_t ch = video.cells[static_cast<size_t>(row * VIDEO_COLS + col) * 2];
            line[col] = (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : '.';
        }
        line[VIDEO_COLS] = 0;
        std::fprintf(stderr, "%2d|%s|\n", row, line);
    }
}
