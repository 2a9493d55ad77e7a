// The headless session the benchmarks run the program's code in: the program directory
// and database paths, the headless screen, default settings and the shared save areas.
#pragma once

#include "config/settings.h"
#include "frame/program.h"
#include "platform/video.h"
#include "tui/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline void set_bench_path(char* target, const std::string& text) {
    std::snprintf(target, PATH_TEXT_SIZE, "%s", text.c_str());
}

inline void open_bench_session(const std::string& dir) {
    static uint8_t dialog_area[800];
    static uint8_t work_area[800];
    set_bench_path(program_dir, dir);
    set_bench_path(disks_path, dir + "QM_DISKS.DAT");
    set_bench_path(files_path, dir + "QM_FILES.DAT");
    set_bench_path(progs_path, dir + "QM_PROGS.DAT");
    video_open_headless();
    settings = DEFAULT_SETTINGS;
    settings.mouse_active = 0;
    std::memcpy(ui_attr, UI_ATTR_COLOUR, sizeof UI_ATTR_COLOUR);
    dialog_save_area = dialog_area;
    work_save_area = work_area;
}

inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
