#include "tui/progress_window.h"

#include "platform/terminal/video.h"
#include "tui/window.h"

namespace {

constexpr WindowRect BOX{26, 9, 52, 13};

void use_box() {
    set_window(BOX.left, BOX.top, BOX.right, BOX.bottom);
}

} // namespace

FileProgressWindow::FileProgressWindow(const char* title, const char* title_tail) {
    save_window_rect(saved);
    use_box();
    open_box_in(' ', ui_attr(UiAttr::MENU), save_areas().work);
    draw_frame(FRAME_SINGLE, ui_attr(UiAttr::MENU));
    goto_xy(2, 1);
    put_text(title, ui_attr(UiAttr::MENU_CURSOR));
    put_text(title_tail, ui_attr(UiAttr::MENU_CURSOR));
    goto_xy(2, 3);
    put_text("Files:", ui_attr(UiAttr::MENU_CURSOR));
}

FileProgressWindow::~FileProgressWindow() {
    use_box();
    close_box_in(save_areas().work);
    load_window_rect(saved);
}

void show_progress_file_name(const char* name) {
    goto_xy(8, 3);
    // Twelve cells are blanked first, so a shorter name leaves no end of a longer one.
    put_repeat(" ", ui_attr(UiAttr::MENU), 12);
    goto_xy(8, 3);
    put_text(name, ui_attr(UiAttr::MENU));
    video_flush_if_due();
}
