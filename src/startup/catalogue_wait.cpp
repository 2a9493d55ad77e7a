#include "startup/catalogue_wait.h"

#include "platform/terminal/video.h"
#include "tui/dialogs.h"

#include <cstdio>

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
    show_wait_for_other_program(waiting);
    video_flush();
}
