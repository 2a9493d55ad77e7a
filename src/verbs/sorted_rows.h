// Rows of a list put in the order of a key, in bounded memory: rows gather in a run of at
// most `budget` bytes, which is sorted and, when more rows follow, written to a scratch file;
// the runs are then merged, each read through a buffer of its own. Equal keys keep the
// order in which their rows came.
#pragma once

#include "platform/host/scratch_file.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

enum class KeyOrder {
    BYTES,    // byte by byte, a shorter key before a longer one it begins
    DISK_IDS, // the disk order of the catalogue's Sort (keys end in a NUL)
};

constexpr size_t ROW_SORT_BUDGET = 32u << 20;
// What each run's merge buffer holds at least.
constexpr size_t ROW_SORT_READ_BUFFER = 256u << 10;

struct RowRunPlace {
    uint64_t offset;
    uint64_t bytes;
};

struct RowSort {
    KeyOrder order = KeyOrder::BYTES;
    size_t budget = ROW_SORT_BUDGET;
    std::vector<char> run;        // the current run: each row as key length, row length, key, row
    std::vector<uint32_t> starts; // where each row of the run starts
    ScratchFile spill;            // the runs written so far, one after the other
    std::vector<RowRunPlace> runs;
};

void row_sort_add(RowSort& sort, std::string_view key, std::string_view row);

// Rows made on other threads travel to the sort framed with their keys: key length, row
// length, key, row. A frame's header and key take this many bytes before its row.
constexpr size_t row_frame_lead(std::string_view key) {
    return 2 * sizeof(uint32_t) + key.size();
}
// Puts the header and the key before the row already written at line + row_frame_lead(key);
// returns the frame's length.
size_t frame_row(char* line, std::string_view key, size_t row_length);
// Adds every framed row of the text.
void row_sort_add_framed(RowSort& sort, const char* text, size_t length);
// Hands every row to `take`, in order; the sort is empty afterwards. Scratch file failures
// throw std::system_error.
void row_sort_finish(RowSort& sort, const std::function<void(std::string_view row)>& take);
