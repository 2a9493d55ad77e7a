#include "frame/command_line.h"
#include "frame/startup.h"
#include "platform/terminal/video.h"
#include "startup/environment_check.h"

#include <cstdio>

int main(int argc, char** argv) {
    int code = answer_command_line(argc, argv);
    if (code >= 0) {
        return code;
    }
    code = check_environment();
    if (code != 0) {
        return code;
    }
    // The display is taken over here, after the checks have reported on standard output.
    if (!video_open_terminal()) {
        std::fputs("Tamsolin needs a terminal on standard input and output.\n", stderr);
        return 4;
    }
    code = run_program();
    video_close_terminal();
    return code;
}
