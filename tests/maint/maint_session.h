// A headless session for Optimize and Sort: the catalogue helpers of the list tests, the
// program menu file, readers for the records as they lie in the files, and the check that
// no work file is left in the program directory.
#pragma once

#include "browse/browse_session.h"

#include <cstdint>
#include <string>
#include <vector>

// The question between the sort of the disks and that of the files.
inline const char* const SORT_QUESTION = "Sort list of files ? (possibly long time !)";

struct MaintSession : BrowseSession {
    void TearDown() override;

    void add_program(const char* description, const char* command, uint16_t deleted = 0) const;
    // The records of a database file, each as its raw bytes.
    std::vector<std::string> records_of(const std::string& name, uint32_t record_size) const;
    // The disk ID of every file record, or of every disk record, in file order.
    std::vector<std::string> file_disk_ids() const;
    std::vector<std::string> disk_ids() const;
    // The names in the program directory other than the database files.
    std::vector<std::string> stray_files() const;
    // After a kill or a failure: only work files (the eight-character unique names and the
    // work list that names them) are left, and the next run's clean-up takes them all.
    void remove_work_files() const;
    // Runs the on-disk sort without its window, the block sorted in memory `block_size` bytes.
    bool sort_on_disk(const char* name, uint32_t record_size, uint32_t key_offset,
                      uint32_t block_size, uint64_t free_bytes = UINT64_MAX) const;
};
