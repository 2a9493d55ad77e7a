// Running the program's command-line verbs as a script would, on a program folder of
// their own, and reading back the catalogue they leave.
#pragma once

#include "catalog/records.h"
#include "support/fat_tools.h"

#include <functional>
#include <string>
#include <tuple>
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
    // Gives every live record of the disk's file `name` the comment, as F5 would.
    void type_file_comment(const std::string& disk_id, const std::string& name,
                           const std::string& comment) const;
};

// A 1.44 MB FAT12 image at `image` holding GAME.EXE (40000 bytes, 1991-07-15 08:05) and
// SUB/NOTES.TXT (700 bytes, 1994-03-01 10:20), whose host files are left in `dir`.
void make_two_file_diskette(const std::string& image, const std::string& dir);

// The records in use of one disk, in file order.
std::vector<FileRecord> files_of(const std::vector<FileRecord>& files, const std::string& disk_id);

// A file of the catalogue or of an mdir listing: folder, name, size, date.
using Entry = std::tuple<std::string, std::string, uint32_t, std::string>;
// The records as entries, sorted.
std::vector<Entry> catalogued(const std::vector<FileRecord>& files);
// Every file mdir lists in the image, sorted, the marker aside; the marker's name is handed
// back.
std::vector<Entry> listed(const std::string& image, std::string& marker);

// The verb as a process of its own, run in `dir` on the home's catalogue, its output
// dropped: the work a kill harness runs in a child.
std::function<void()> verb_process(const VerbHome& verbs, const std::string& dir,
                                   const std::vector<std::string>& arguments);
