// A database file read and written record by record through a read-ahead buffer, so a
// pass over the file makes one system call per 64 KB, not per record. Failures go to
// report_disk_error; the destructor closes the file on every way out. A file that ends in
// a partial record (a write cut short by a full disk, from anywhere) reads as its whole
// records; the stray tail is cut away at the next write, and a write that fails is cut
// back, so the file always ends at a whole record once it has been written. From its open
// to its close a file holds the catalogue lock: for reading when opened to read, for a
// change when opened to write, so no pass sees half a change of another program.
#pragma once

#include "catalog/catalogue_lock.h"
#include "platform/disk/dos/dos_file.h"

#include <cstdint>
#include <memory>

constexpr uint32_t RECORD_FILE_BUFFER_SIZE = 65536;

struct RecordFile {
    DosFile file;
    uint32_t record_size = 0;
    uint64_t position = 0;     // byte offset of the next record to read or write
    uint64_t buffer_start = 0; // file offset of buffer[0]
    uint32_t buffer_length = 0;
    uint32_t buffer_capacity = 0;
    uint8_t* buffer = nullptr;
    bool tail_cut = false; // a partial record at the end has been cut away, or there was none
    bool holds_lock = false;
    CatalogueHold hold = CatalogueHold::READING;

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();
};

// mode: OPEN_READ or OPEN_READ_WRITE of dos_files.h.
void record_file_open(RecordFile& file, const char* path, int mode, uint32_t record_size);
void record_file_close(RecordFile& file);
// Reads the record at the position into out and advances. False at the end of the whole
// records.
bool record_file_read(RecordFile& file, uint8_t* out);
// The same read without the copy: the record where it lies in the buffer, valid until the
// next call on the file; nullptr at the clean end of the file.
const uint8_t* record_file_next(RecordFile& file);
// Every whole record lying in the buffer from the position, read first when none does: how
// many (0 at the clean end of the file), the first of them in `first`, the others after it.
// The position moves past them all; they stay valid until the next call on the file.
uint32_t record_file_next_block(RecordFile& file, const uint8_t*& first);
// Writes one whole record at the position and advances.
void record_file_write(RecordFile& file, const uint8_t* record);
void record_file_seek_record(RecordFile& file, uint32_t record_number);
// Moves the position back by one record.
void record_file_back_one(RecordFile& file);
// Cuts away a partial record at the end of the file at `path`, which a writer killed in the
// middle of a write leaves. The file is looked at under the catalogue's read lock, which no
// writer holds, and cut, when it must be, under the change lock. A file that ends at a whole
// record is not opened for writing.
void record_file_cut_stray_tail(const char* path, uint32_t record_size);
// Number of whole records in the file (its length divided by the record size).
uint32_t record_file_count(RecordFile& file);

// The whole records of the file at `path` seen in memory where the system keeps them, not
// copied (dos_map), for a pass on several threads under the caller's read lock: they stay
// until the last copy of `bytes` goes. A partial record at the end is left out.
struct MappedRecords {
    std::shared_ptr<const uint8_t> bytes;
    uint32_t count = 0;
};
MappedRecords map_record_file(const char* path, uint32_t record_size);
