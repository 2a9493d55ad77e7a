#include "maint/maint_window.h"

#include "platform/video.h"
#include "tui/window.h"

#include <algorithm>

namespace {

constexpr WindowRect BOX{22, 8, 57, 13};
constexpr int ATTR_BOX = 12;
constexpr int ATTR_TITLE = 13;
constexpr int16_t TEXT_X = 2;
constexpr int16_t TITLE_Y = 2;
constexpr int16_t BAR_Y = 4;

void use_box() {
    set_window(BOX.left, BOX.top, BOX.right, BOX.bottom);
}

} // namespace

MaintProgressWindow::MaintProgressWindow(const char* title, const char* file_name) {
    save_window_rect(saved);
    use_box();
    open_box_in(' ', ui_attr[ATTR_BOX], save_areas.work);
    draw_frame(FRAME_DOUBLE, ui_attr[ATTR_BOX]);
    goto_xy(TEXT_X, TITLE_Y);
    put_text(title, ui_attr[ATTR_TITLE]);
    put_text(" ", ui_attr[ATTR_BOX]);
    put_text(file_name, ui_attr[ATTR_BOX]);
    goto_xy(TEXT_X, BAR_Y);
    put_repeat("\xB0", ui_attr[ATTR_BOX], PROGRESS_BAR_CELLS);
    video_flush_if_due();
}

MaintProgressWindow::~MaintProgressWindow() {
    use_box();
    close_box_in(save_areas.work);
    load_window_rect(saved);
}

void show_progress_bar(uint32_t cells) {
    goto_xy(TEXT_X, BAR_Y);
    put_repeat(" ", ui_attr[ATTR_TITLE],
               static_cast<int16_t>(std::min<uint32_t>(cells, PROGRESS_BAR_CELLS)));
    video_flush_if_due();
}
