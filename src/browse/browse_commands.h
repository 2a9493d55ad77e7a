// The Options menu commands that list and search the catalogue.
#pragma once

#include <cstdint>

// List: every registered disk.
void show_disk_list();
// Find disks: the disks whose comment holds a keyword.
void find_disks();
// Show disk: the files of a disk named by its ID.
void show_disk();
// Check disk: identifies the diskette in the current drive and offers its files.
void check_disk();
// Show all: every catalogued file.
void show_all_files();
// Find files: by a name pattern or by a keyword in file comments.
void find_files();

// The Find files choice's state: the item taken last, 1 by filename, 2 by keyword.
struct FindFilesState {
    int16_t choice = 1;

    // As at start: by filename.
    void reset() { *this = FindFilesState{}; }
};
int16_t find_files_choice();
void reset_find_files_state();
