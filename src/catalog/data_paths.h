// Where the program's data files lie: the program folder and the files in it, set once at
// start-up.
#pragma once

constexpr int PATH_TEXT_SIZE = 81;

struct DataPaths {
    char program_dir[PATH_TEXT_SIZE];
    char disks[PATH_TEXT_SIZE];
    char files[PATH_TEXT_SIZE];
    char progs[PATH_TEXT_SIZE];
    char config[PATH_TEXT_SIZE];
};

extern DataPaths data_paths;
