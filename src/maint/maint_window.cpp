#include "maint/maint_window.h"

#include "platform/terminal/video.h"
#include "tui/window.h"

#include <algorithm>

namespace {

constexpr WindowRect BOX{22, 8, 57, 13};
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
    open_box_in(' ', ui_attr(UiAttr::DIALOG), save_areas().work);
    draw_frame(FRAME_DOUBLE, ui_attr(UiAttr::DIALOG));
    goto_xy(TEXT_X, TITLE_Y);
    put_text(title, ui_attr(UiAttr::DIALOG_FOCUS));
    put_text(" ", ui_attr(UiAttr::DIALOG));
    put_text(file_name, ui_attr(UiAttr::DIALOG));
    goto_xy(TEXT_X, BAR_Y);
    put_repeat("\xB0", ui_attr(UiAttr::DIALOG), PROGRESS_BAR_CELLS);
    video_flush_if_due();
}

MaintProgressWindow::~MaintProgressWindow() {
    use_box();
    close_box_in(save_areas().work);
    load_window_rect(saved);
}

void show_progress_bar(uint32_t cells) {
    goto_xy(TEXT_X, BAR_Y);
    put_repeat(" ", ui_attr(UiAttr::DIALOG_FOCUS),
               static_cast<int16_t>(std::min<uint32_t>(cells, PROGRESS_BAR_CELLS)));
    video_flush_if_due();
}
