// The headless session the benchmarks run the program's code in: the program directory
// and database paths, the headless screen, default settings and the shared save areas.
#pragma once

#include "catalog/data_paths.h"
#include "platform/terminal/video.h"
#include "settings/settings.h"
#include "tui/screen.h"
#include "tui/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

inline void open_bench_session(const std::string& dir) {
    static uint8_t dialog_area[800];
    static uint8_t work_area[800];
    set_program_paths(dir);
    video_open_headless();
    replace_settings(DEFAULT_SETTINGS);
    change_setting(&Settings::mouse_active, false);
    use_colour_palette();
    set_save_areas({dialog_area, work_area});
}

// The text as one word of a shell command.
inline std::string in_quotes(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The folder named by the first argument, else `name` in the system's temporary folder,
// with a trailing "/".
inline std::string bench_folder(int argc, char** argv, const char* name) {
    std::string dir = argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / name).string();
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// An empty catalogue in `home`, whatever was there before.
inline void fresh_catalogue(const std::string& home) {
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    for (const char* name : {"QM_DISKS.DAT", "QM_FILES.DAT", "QM_PROGS.DAT"}) {
        std::ofstream(home + name).close();
    }
}
