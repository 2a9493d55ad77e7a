// Sorting a database file by a text key in its records, on disk: a natural two-way merge
// sort. A distribution pass deals the file's ascending runs in turn to two work files; each
// merge pass merges the runs of those two pairwise and deals the merged runs in turn to the
// other two work files, until one run is left. Memory is fixed whatever the file's length;
// the distribution sorts blocks of records in memory, so that the runs start long. Once
// few runs are left, one last pass merges them all at once, each read where it lies.
//
// The database file itself is never written: every pass writes work files in the same
// folder, and the sorted result, once written and committed to the medium, replaces the
// database file in one rename. So at every moment the file is the complete old one or the
// complete new one. Each record travels through the work files with its old record number
// after it, which decides between equal keys: the sort keeps their order even where two
// runs of one work file meet without a step down between them.
#pragma once

#include "maint/record_stream.h"

#include <cstdint>
#include <vector>

constexpr uint32_t SORT_TAG_SIZE = 4;
constexpr uint32_t SORT_STREAM_BUFFER_SIZE = 65536;
constexpr uint32_t SORT_BLOCK_SIZE = 48u << 20;
constexpr int SORT_WORK_FILES = 4;
// As few runs as this are merged at once, in one last pass.
constexpr uint32_t SORT_WIDE_MERGE_RUNS = 16;

// Where a pass dealt a run: which file of the pair, from which record, how many.
struct SortRun {
    int file = 0;
    uint64_t first = 0;
    uint64_t count = 0;
};

enum class SortStart : uint8_t {
    STARTED,
    NOTHING_TO_DO, // an empty file
    NO_ROOM,       // three times its length is not less than the free space
};

struct DiskSort {
    std::string path;
    // Two pairs of work files; the runs go from one pair to the other, and one file takes
    // the result.
    std::string work[SORT_WORK_FILES];
    uint32_t record_size = 0;
    uint32_t key_offset = 0;
    uint32_t tagged_size = 0; // a record with its old record number

    MemoryBlock streams[SORT_WORK_FILES];
    MemoryBlock run_streams[SORT_WIDE_MERGE_RUNS]; // the inputs of the wide merge
    MemoryBlock block; // the first distribution's records, sorted in memory
    MemoryBlock slots; // the current and the next record of each merge input
    uint8_t* slot[2][2] = {};
    uint8_t* dealt_last = nullptr; // the record dealt last
    char* spare_key[2] = {};

    int input_pair = 0;             // the first work file of the pair that holds the runs
    bool final_merge = false;       // the next merge writes the result
    bool wide_merge = false;        // the next merge takes every run at once
    std::vector<SortRun> dealt;     // the runs of the last pass
    bool database_in_order = false; // the first distribution found no step down
    bool result_in_c = false;       // the whole file was sorted in memory into C
    uint32_t runs = 0;              // dealt by the last pass
    uint32_t initial_runs = 0;      // found by the first distribution

    DiskSort() = default;
    DiskSort(const DiskSort&) = delete;
    DiskSort& operator=(const DiskSort&) = delete;
    // Deletes the work files that are left.
    ~DiskSort();
};

// The buffers of a sort for records of this size with the key at this offset, the block
// sorted in memory at most `block_size` bytes but room for one record at least; false when
// memory is short even for the least of them.
bool sort_allocate(DiskSort& sort, uint32_t record_size, uint32_t key_offset,
                   uint32_t block_size = SORT_BLOCK_SIZE);
// Checks the file in `dir` and makes the work files there. Disk errors go to
// report_disk_error, a file that ends in a partial record included.
SortStart sort_begin(DiskSort& sort, const char* dir, const char* name, uint64_t free_bytes);
// Runs one pass; true when the sort is complete, the sorted file in the database file's
// place (or the file found in order and left as it was).
bool sort_next_pass(DiskSort& sort);

// The passes, for sort_next_pass: each returns the number of runs it dealt.
uint32_t distribute_runs(DiskSort& sort);
uint32_t merge_runs(DiskSort& sort);
uint32_t merge_all_runs(DiskSort& sort);
