// Sequential record streams over the database and work files: a reader that hands out one
// whole record at a time and a writer that gathers records into large writes. Both work in
// a buffer their owner gives them, so a pass uses fixed memory however long the file is.
// Every failure, a partial record at the end included, goes to report_disk_error.
#pragma once

#include "platform/disk/dos/dos_file.h"

#include <cstdint>
#include <string>

// A buffer from mem_alloc, given back when it goes.
struct MemoryBlock {
    uint8_t* bytes = nullptr;
    uint32_t size = 0;

    MemoryBlock() = default;
    MemoryBlock(const MemoryBlock&) = delete;
    MemoryBlock& operator=(const MemoryBlock&) = delete;
    ~MemoryBlock();
};
// Tries `size` bytes, then halves down to `least`; false when not even that is free.
bool allocate_block(MemoryBlock& block, uint32_t size, uint32_t least);

struct RecordReader {
    DosFile file;
    uint32_t record_size = 0;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t length = 0; // bytes in the buffer
    uint32_t offset = 0; // next record in the buffer
};

// Opens read-only; the buffer must hold at least one record.
void reader_open(RecordReader& reader, const char* path, uint32_t record_size, MemoryBlock& buffer);
// The next record, valid until the next call; nullptr at the end of the file.
const uint8_t* reader_next(RecordReader& reader);
void reader_close(RecordReader& reader);

struct RecordWriter {
    DosFile file;
    uint32_t record_size = 0;
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0; // whole records only
    uint32_t length = 0;
};

// Creates (truncates) the file with the archive attribute. Each record put stores its first
// record_size bytes.
void writer_create(RecordWriter& writer, const char* path, uint32_t record_size,
                   MemoryBlock& buffer);
void writer_put(RecordWriter& writer, const uint8_t* record);
// Writes what is gathered and closes; with `commit` the file reaches the medium first.
void writer_close(RecordWriter& writer, bool commit);

// The database file `name` in the folder `dir`.
std::string join_database_path(const char* dir, const char* name);
// The length in bytes of a file, opened read-write when `for_writing`.
uint32_t file_length(const char* path, bool for_writing);
// Puts the finished work file in the database file's place in one rename.
void replace_with_work_file(const char* work_path, const char* path);
