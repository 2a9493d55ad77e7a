#include "catalog/record_file.h"

#include "platform/disk_error.h"
#include "platform/dos_files.h"
#include "platform/system.h"

#include <cstring>

namespace {

// The read-ahead buffer is halved until it can be had; one record is the least.
uint8_t* allocate_buffer(uint32_t record_size, uint32_t& capacity) {
    for (capacity = RECORD_FILE_BUFFER_SIZE; capacity >= record_size; capacity /= 2) {
        auto* block = static_cast<uint8_t*>(mem_alloc(capacity));
        if (block) {
            return block;
        }
    }
    capacity = 0;
    return nullptr;
}

// Fills the buffer from the position; returns the bytes now available there.
uint32_t refill(RecordFile& file) {
    dos_file_seek(file.file, static_cast<int32_t>(file.position), SEEK_FROM_START);
    uint32_t got = dos_file_read(file.file, file.buffer, file.buffer_capacity);
    file.buffer_start = file.position;
    file.buffer_length = got;
    return got;
}

} // namespace

RecordFile::~RecordFile() {
    mem_free(buffer);
}

void record_file_open(RecordFile& file, const char* path, int mode, uint32_t record_size) {
    file.record_size = record_size;
    file.position = 0;
    file.buffer_start = 0;
    file.buffer_length = 0;
    if (!file.buffer) {
        file.buffer = allocate_buffer(record_size, file.buffer_capacity);
        if (!file.buffer) {
            report_disk_error();
        }
    }
    dos_file_open(file.file, path, mode);
}

void record_file_close(RecordFile& file) {
    dos_file_close(file.file);
}

const uint8_t* record_file_next(RecordFile& file) {
    uint32_t offset = file.position - file.buffer_start;
    bool buffered =
        file.position >= file.buffer_start && offset + file.record_size <= file.buffer_length;
    if (!buffered) {
        uint32_t got = refill(file);
        if (got == 0) {
            return nullptr;
        }
        if (got < file.record_size) {
            report_disk_error(); // the file ends in a partial record
        }
        offset = 0;
    }
    file.position += file.record_size;
    return file.buffer + offset;
}

uint32_t record_file_next_block(RecordFile& file, const uint8_t*& first) {
    first = record_file_next(file);
    if (!first) {
        return 0;
    }
    uint32_t rest = (file.buffer_start + file.buffer_length - file.position) / file.record_size;
    file.position += rest * file.record_size;
    return rest + 1;
}

bool record_file_read(RecordFile& file, uint8_t* out) {
    const uint8_t* record = record_file_next(file);
    if (!record) {
        return false;
    }
    std::memcpy(out, record, file.record_size);
    return true;
}

void record_file_write(RecordFile& file, const uint8_t* record) {
    dos_file_seek(file.file, static_cast<int32_t>(file.position), SEEK_FROM_START);
    dos_file_write(file.file, record, file.record_size);
    // Keep the read-ahead copy true to the file.
    uint32_t end = file.buffer_start + file.buffer_length;
    if (file.position >= file.buffer_start && file.position + file.record_size <= end) {
        std::memcpy(file.buffer + (file.position - file.buffer_start), record, file.record_size);
    } else if (file.position < end && file.position + file.record_size > file.buffer_start) {
        file.buffer_length = 0;
    }
    file.position += file.record_size;
}

void record_file_seek_record(RecordFile& file, uint32_t record_number) {
    file.position = record_number * file.record_size;
}

void record_file_back_one(RecordFile& file) {
    file.position -= file.record_size;
}

uint32_t record_file_count(RecordFile& file) {
    return dos_file_seek(file.file, 0, SEEK_FROM_END) / file.record_size;
}
