// Where the program's data files lie: the program folder and the files in it, set once at
// start-up. Host paths, of any length the system allows.
#pragma once

#include <string>

constexpr const char* DISKS_FILE_NAME = "QM_DISKS.DAT";
constexpr const char* FILES_FILE_NAME = "QM_FILES.DAT";
constexpr const char* PROGS_FILE_NAME = "QM_PROGS.DAT";
constexpr const char* CONFIG_FILE_NAME = "QM_CNFG.CFG";
// The change of a disk's entry under way, while there is one.
constexpr const char* JOURNAL_FILE_NAME = "QM_JRNL.DAT";
// Where each registered disk came from, one line per disk ID.
constexpr const char* SOURCES_FILE_NAME = "QM_SOURCES.TXT";

struct DataPaths {
    std::string program_dir; // ends with '/'
    std::string disks;
    std::string files;
    std::string progs;
    std::string config;
    std::string journal;
    std::string sources;
};

// Set by set_program_paths; place_data_file moves one file elsewhere.
extern const DataPaths& data_paths;

// The program folder and the database paths in `dir` (ending with '/'), which also
// holds the drive map.
void set_program_paths(const std::string& dir);
// One data file at `path` instead, for a test that needs it where writing fails.
void place_data_file(std::string DataPaths::*file, const std::string& path);
