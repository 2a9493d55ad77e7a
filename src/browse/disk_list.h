// The disk list: registered disks one row each, all of them or those whose comment holds
// a keyword.
#pragma once

#include "browse/disk_rows.h"
#include "browse/list_filter.h"

constexpr int DISK_LIST_CAPACITY = 200;

// Runs the list until the user leaves it or the program is to end.
void show_disk_list(DiskListMode mode, const char* keyword);
