#include "maint/record_stream.h"

#include "maint/work_files.h"
#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

MemoryBlock::~MemoryBlock() {
    mem_free(bytes);
}

bool allocate_block(MemoryBlock& block, uint32_t size, uint32_t least) {
    // With size 65536 and least 20000 this tries 65536, then 32768, and stops. The test for zero
    // ends the loop when least is 0.
    for (; size >= least && size > 0; size /= 2) {
        block.bytes = static_cast<uint8_t*>(mem_alloc(size));
        if (block.bytes) {
            block.size = size;
            return true;
        }
    }
    return false;
}

void reader_open(RecordReader& reader, const char* path, uint32_t record_size,
                 MemoryBlock& buffer) {
    reader.record_size = record_size;
    reader.buffer = buffer.bytes;
    reader.capacity = buffer.size;
    reader.length = 0;
    reader.offset = 0;
    dos_file_open(reader.file, path, OPEN_READ);
}

const uint8_t* reader_next(RecordReader& reader) {
    if (reader.length - reader.offset < reader.record_size) {
        uint32_t rest = reader.length - reader.offset;
        std::memmove(reader.buffer, reader.buffer + reader.offset, rest);
        // Whole records only, so that the next read starts at the buffer's beginning, on the
        // cache line where the system copies fastest.
        uint32_t room = (reader.capacity - rest) / reader.record_size * reader.record_size;
        reader.length = rest + dos_file_read(reader.file, reader.buffer + rest, room);
        reader.offset = 0;
        if (reader.length == 0) {
            return nullptr;
        }
        if (reader.length < reader.record_size) {
            report_disk_error(); // the file ends in a partial record
        }
    }
    const uint8_t* record = reader.buffer + reader.offset;
    reader.offset += reader.record_size;
    return record;
}

void reader_close(RecordReader& reader) {
    dos_file_close(reader.file);
}

void writer_create(RecordWriter& writer, const char* path, uint32_t record_size,
                   MemoryBlock& buffer) {
    writer.record_size = record_size;
    writer.buffer = buffer.bytes;
    // Rounded down to whole records, 65500 for 100-byte ones, so that length meets capacity
    // exactly in writer_put.
    writer.capacity = buffer.size / record_size * record_size;
    writer.length = 0;
    dos_file_create(writer.file, path, ATTR_ARCHIVE);
}

void writer_put(RecordWriter& writer, const uint8_t* record) {
    if (writer.length == writer.capacity) {
        dos_file_write(writer.file, writer.buffer, writer.length);
        writer.length = 0;
    }
    std::memcpy(writer.buffer + writer.length, record, writer.record_size);
    writer.length += writer.record_size;
}

void writer_close(RecordWriter& writer, bool commit) {
    dos_file_write(writer.file, writer.buffer, writer.length);
    writer.length = 0;
    // The commit needs the open handle and must follow the last write.
    if (commit && dos_commit(writer.file.handle) != DOS_OK) {
        report_disk_error();
    }
    dos_file_close(writer.file);
}

std::string join_database_path(const char* dir, const char* name) {
    return std::string(dir) + name;
}

uint32_t file_length(const char* path, bool for_writing) {
    DosFile file;
    dos_file_open(file, path, for_writing ? OPEN_READ_WRITE : OPEN_READ);
    uint32_t length = dos_file_seek(file, 0, SEEK_FROM_END);
    dos_file_close(file);
    return length;
}

void replace_with_work_file(const char* work_path, const char* path) {
    if (dos_replace(work_path, path) != DOS_OK) {
        report_disk_error();
    }
    // Called after the rename, when nothing is left under the work path.
    work_file_gone(work_path);
}
