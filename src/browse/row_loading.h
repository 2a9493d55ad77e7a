// The forward pass shared by both row loaders: run as one disk operation with WAIT showing,
// each matching record handed to fill_row until the buffer is full.
#pragma once

#include "browse/list_filter.h"
#include "browse/list_rows.h"
#include "tui/disk_operation.h"

template <typename Entry, typename FillRow>
ListLoad load_rows(Entry* entries, int capacity, uint32_t start, const ListFilter& filter,
                   FillRow fill_row) {
    int count = 0;
    bool completed = run_disk_operation([&] {
        MatchScan scan;
        open_match_scan(scan, filter, start);
        uint32_t number = 0;
        while (count < capacity) {
            const uint8_t* raw = next_match(scan, number);
            if (!raw) {
                break;
            }
            fill_row(entries[count], raw, number);
            ++count;
        }
        record_file_close(scan.file);
    });
    if (!completed) {
        return {0, true};
    }
    return {count, false};
}
