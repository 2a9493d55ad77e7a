// The file list: catalogued files one row each, paging through any number of matches.
#pragma once

#include "browse/file_rows.h"
#include "browse/list_filter.h"

#include <cstdint>

// Requested row capacities of the commands that open a file list.
constexpr int16_t DISK_FILES_FROM_LIST_CAPACITY = 50;
constexpr int16_t DISK_FILES_CAPACITY = 200;
constexpr int16_t ALL_FILES_CAPACITY = 1000;
constexpr int16_t FOUND_FILES_CAPACITY = 200;

// Runs the list until the user leaves it or the program is to end.
void show_file_list(FileListMode mode, const char* key, int16_t requested_capacity);

// The record number where the search stopped, looking back from record n for w matches,
// never below the first match of the opening load.
PreviousMatch find_previous_matches(uint32_t n, int wanted, FileListMode mode, const char* key,
                                    uint32_t first_match_index);
// Record slots in QM_FILES.DAT; 0 after a disk error.
uint32_t count_file_records();
