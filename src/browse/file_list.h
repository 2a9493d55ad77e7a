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
// The same with a filter made by the caller (one that offers archive members, say).
void show_file_list(const ListFilter& filter, int16_t requested_capacity);
