#include "startup/catalogue_wait.h"

#include "platform/terminal/video.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

#include <cstdio>

namespace {

// The status field's first letter: W while WAIT is shown.
constexpr int STATUS_LETTER_COLUMN = 73;
constexpr int STATUS_ROW = 23;

// Whether WAIT was shown already when the wait began, so that its end leaves it shown.
struct ScreenWait {
    bool busy_before = false;
};
ScreenWait screen_wait;

} // namespace

void tell_catalogue_wait_on_standard_error(bool waiting, int holder_pid) {
    if (!waiting) {
        return;
    }
    if (holder_pid > 0) {
        std::fprintf(stderr, "tamsolin: waiting for the catalogue: process %d is using it\n",
                     holder_pid);
    } else {
        std::fputs("tamsolin: waiting for the catalogue: another program is using it\n", stderr);
    }
    std::fflush(stderr);
}

void show_catalogue_wait_on_screen(bool waiting, int) {
    if (waiting) {
        screen_wait.busy_before = cell_char(STATUS_LETTER_COLUMN, STATUS_ROW) == 'W';
        set_status(StatusIndicator::WAIT);
    } else if (!screen_wait.busy_before) {
        set_status(StatusIndicator::READY);
    }
    video_flush();
}
