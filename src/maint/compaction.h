// Compacting a database file: its records in use, in their order, copied to a work file
// in the same folder, which replaces the file in one rename once it was committed to the
// medium. Until then the file is untouched; a failure deletes the work file.
#pragma once

#include "maint/record_stream.h"

#include <cstdint>

constexpr uint32_t COMPACTION_BUFFER_SIZE = 65536;

enum class CompactionStart : uint8_t {
    STARTED,
    NOTHING_TO_DO, // an empty file
    NO_ROOM,       // the free space is not larger than the file
    NO_MEMORY,
};

struct FileCompaction {
    std::string path;
    std::string work; // empty once it took the database file's place
    MemoryBlock in_buffer;
    MemoryBlock out_buffer;
    RecordReader in;
    RecordWriter out;
    uint32_t records = 0;     // in the file
    uint32_t read = 0;        // of them so far
    uint32_t uncommitted = 0; // of those read: stored for a change never committed

    FileCompaction() = default;
    FileCompaction(const FileCompaction&) = delete;
    FileCompaction& operator=(const FileCompaction&) = delete;
    // Deletes the work file unless it took the file's place.
    ~FileCompaction();
};

// Checks the file in `dir` and opens it and the work file. Disk errors go to
// report_disk_error, a file that ends in a partial record included.
CompactionStart compaction_begin(FileCompaction& compaction, const char* dir, const char* name,
                                 uint32_t record_size, uint64_t free_bytes);
// Copies the records in use among those up to record number `until`.
void compaction_copy(FileCompaction& compaction, uint32_t until);
// Puts the work file in the file's place.
void compaction_finish(FileCompaction& compaction);
