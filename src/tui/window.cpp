#include "tui/window.h"

#include "platform/base/little_endian.h"
#include "platform/host/system.h"
#include "platform/terminal/video.h"
#include "tui/screen.h"
#include "tui/text_ui.h"

#include <cstddef>
#include <cstring>

namespace {

// Both edges belong to the window: columns 10 to 19 and rows 5 to 7 make 10 * 3 cells, 60 bytes.
int window_bytes() {
    const WindowRect& w = current_window();
    return (w.right - w.left + 1) * (w.bottom - w.top + 1) * 2;
}

uint8_t* cell_address(int column, int row) {
    return video_memory() + static_cast<std::ptrdiff_t>(row * VIDEO_COLS + column) * 2;
}

} // namespace

// The buffer must hold two bytes for each cell of the window, so an area of SAVE_AREA_SIZE takes
// at most 400 cells, such as 40 by 10.
void open_box_in(uint8_t fill, uint8_t attribute, uint8_t* buffer) {
    const WindowRect& w = current_window();
    int row_bytes = (w.right - w.left + 1) * 2;
    for (int row = w.top; row <= w.bottom; ++row) {
        // Each row is copied out before put_cell overwrites it.
        std::memcpy(buffer, cell_address(w.left, row), static_cast<size_t>(row_bytes));
        buffer += row_bytes;
        for (int column = w.left; column <= w.right; ++column) {
            put_cell(column, row, fill, attribute);
        }
    }
}

void close_box_in(const uint8_t* buffer) {
    const WindowRect& w = current_window();
    int row_bytes = (w.right - w.left + 1) * 2;
    for (int row = w.top; row <= w.bottom; ++row) {
        std::memcpy(cell_address(w.left, row), buffer, static_cast<size_t>(row_bytes));
        buffer += row_bytes;
    }
}

uint8_t* open_box(uint8_t fill, uint8_t attribute) {
    auto* buffer = static_cast<uint8_t*>(mem_alloc(static_cast<size_t>(window_bytes())));
    if (buffer) {
        open_box_in(fill, attribute, buffer);
    }
    return buffer;
}

void close_box(uint8_t* buffer) {
    if (!buffer) {
        return;
    }
    close_box_in(buffer);
    mem_free(buffer);
}

void release_box(uint8_t* buffer) {
    mem_free(buffer);
}

uint8_t* save_screen() {
    auto* buffer = static_cast<uint8_t*>(mem_alloc(SCREEN_SAVE_SIZE));
    if (!buffer) {
        return nullptr;
    }
    uint16_t shape = video_get_cursor_shape();
    int column = 0;
    int row = 0;
    video_get_cursor(column, row);
    // Bytes 0 and 1 hold the shape, 2 the column, 3 the row; restore_screen relies on this layout.
    store_16(buffer, shape);
    buffer[2] = static_cast<uint8_t>(column);
    buffer[3] = static_cast<uint8_t>(row);
    std::memcpy(buffer + 4, video_memory(), VIDEO_BYTES);
    video_set_cursor(0, 25);
    return buffer;
}

void restore_screen(uint8_t* buffer) {
    if (!buffer) {
        return;
    }
    std::memcpy(video_memory(), buffer + 4, VIDEO_BYTES);
    video_set_cursor_shape(load_16(buffer));
    video_select_page(0);
    video_set_cursor(buffer[2], buffer[3]);
    mem_free(buffer);
}

const SaveAreas& save_areas() {
    return text_ui().save_areas;
}

void set_save_areas(const SaveAreas& areas) {
    text_ui().save_areas = areas;
}

void keep_dos_screen(uint8_t* saved) {
    text_ui().dos_screen.saved = saved;
}

uint8_t* take_dos_screen() {
    uint8_t* saved = text_ui().dos_screen.saved;
    text_ui().dos_screen.saved = nullptr;
    return saved;
}

const uint8_t* kept_dos_screen() {
    return text_ui().dos_screen.saved;
}
