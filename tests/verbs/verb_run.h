// Running the program's command-line verbs as a script would, on a program folder of
// their own, and reading back the catalogue they leave.
#pragma once

#include "catalog/records.h"
#include "support/fat_tools.h"

#include <string>
#include <vector>

struct VerbResult {
    int code;
    std::string out;
    std::string err;
};

// A scratch folder holding the program folder home/ (three empty database files) and
// whatever images a test makes beside it.
struct VerbHome {
    ScratchDir dir;
    std::string home = dir.path + "home/";
    VerbHome();
    // Runs `tamsolin ARGUMENTS` (a shell text) with TAMSOLIN_HOME=home, no terminal.
    VerbResult run(const std::string& arguments) const;
    std::vector<DiskRecord> disks() const;
    std::vector<FileRecord> files() const;
    std::string home_file(const std::string& name) const;
};

// A 1.44 MB FAT12 image at `image` holding GAME.EXE (40000 bytes, 1991-07-15 08:05) and
// SUB/NOTES.TXT (700 bytes, 1994-03-01 10:20), whose host files are left in `dir`.
void make_two_file_diskette(const std::string& image, const std::string& dir);

// The records in use of one disk, in file order.
std::vector<FileRecord> files_of(const std::vector<FileRecord>& files, const std::string& disk_id);
