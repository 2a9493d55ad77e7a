#include "catalog/record_file.h"

#include "frame/disk_error.h"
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

void seek_to(RecordFile& file, uint32_t offset) {
    uint32_t reached = 0;
    if (dos_seek(file.handle, static_cast<int32_t>(offset), SEEK_FROM_START, reached) != DOS_OK) {
        report_disk_error();
    }
}

// Fills the buffer from the position; returns the bytes now available there.
uint32_t refill(RecordFile& file) {
    seek_to(file, file.position);
    uint32_t got = 0;
    if (dos_read(file.handle, file.buffer, file.buffer_capacity, got) != DOS_OK) {
        report_disk_error();
    }
    file.buffer_start = file.position;
    file.buffer_length = got;
    return got;
}

} // namespace

RecordFile::~RecordFile() {
    if (handle >= 0) {
        dos_close(handle);
    }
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
    if (dos_open(path, mode, file.handle) != DOS_OK) {
        file.handle = -1;
        report_disk_error();
    }
}

void record_file_close(RecordFile& file) {
    int handle = file.handle;
    file.handle = -1;
    if (handle >= 0 && dos_close(handle) != DOS_OK) {
        report_disk_error();
    }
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
    seek_to(file, file.position);
    uint32_t done = 0;
    if (dos_write(file.handle, record, file.record_size, done) != DOS_OK ||
        done != file.record_size) {
        report_disk_error();
    }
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
    uint32_t length = 0;
    if (dos_seek(file.handle, 0, SEEK_FROM_END, length) != DOS_OK) {
        report_disk_error();
    }
    return length / file.record_size;
}
