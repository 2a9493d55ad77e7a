#include "catalog/record_file.h"

#include "catalog/catalogue_index.h"

#include "platform/disk/dos/dos_files.h"
#include "platform/disk/medium/disk_error.h"
#include "platform/host/system.h"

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

uint64_t seek_to(RecordFile& file, int64_t offset, int whence) {
    uint64_t position = 0;
    DosError result = dos_seek_long(file.file.handle, offset, whence, position);
    if (result != DOS_OK) {
        report_disk_error(disk_error_at(file.file.path, DiskAction::SEEK, result));
    }
    return position;
}

// Sets the file's length, as a write of nothing does.
bool cut_at(RecordFile& file, uint64_t length) {
    uint64_t position = 0;
    uint32_t done = 0;
    return dos_seek_long(file.file.handle, static_cast<int64_t>(length), SEEK_FROM_START,
                         position) == DOS_OK &&
           dos_write(file.file.handle, nullptr, 0, done) == DOS_OK;
}

// Drops the buffered bytes from `length` on.
void forget_from(RecordFile& file, uint64_t length) {
    if (file.buffer_start + file.buffer_length > length) {
        file.buffer_length =
            length > file.buffer_start ? static_cast<uint32_t>(length - file.buffer_start) : 0;
    }
}

// Before the first write: a partial record left at the end goes.
void cut_stray_tail(RecordFile& file) {
    file.tail_cut = true;
    uint64_t length = seek_to(file, 0, SEEK_FROM_END);
    uint64_t whole = length - length % file.record_size;
    if (whole != length) {
        if (!cut_at(file, whole)) {
            report_disk_error(disk_error_at(file.file.path, DiskAction::WRITE, DOS_OK,
                                            "the partial record at its end cannot be cut"));
        }
        forget_from(file, whole);
    }
}

// Fills the buffer from the position; returns the bytes now available there.
uint32_t refill(RecordFile& file) {
    seek_to(file, static_cast<int64_t>(file.position), SEEK_FROM_START);
    uint32_t got = dos_file_read(file.file, file.buffer, file.buffer_capacity);
    file.buffer_start = file.position;
    file.buffer_length = got;
    return got;
}

// Writes the slot at the position back as the read-ahead buffer holds it; a failure here is
// the one already being reported.
void restore_slot(RecordFile& file) {
    uint64_t position = 0;
    uint32_t done = 0;
    if (dos_seek_long(file.file.handle, static_cast<int64_t>(file.position), SEEK_FROM_START,
                      position) == DOS_OK) {
        dos_write(file.file.handle, file.buffer + (file.position - file.buffer_start),
                  file.record_size, done);
    }
}

} // namespace

RecordFile::~RecordFile() {
    mem_free(buffer);
    if (holds_lock) {
        let_catalogue_go(hold);
    }
}

namespace {

void let_go_of_lock(RecordFile& file) {
    if (file.holds_lock) {
        file.holds_lock = false;
        let_catalogue_go(file.hold);
    }
}

} // namespace

void record_file_open(RecordFile& file, const char* path, int mode, uint32_t record_size) {
    file.record_size = record_size;
    file.position = 0;
    file.buffer_start = 0;
    file.buffer_length = 0;
    file.tail_cut = false;
    if (!file.buffer) {
        file.buffer = allocate_buffer(record_size, file.buffer_capacity);
        if (!file.buffer) {
            report_disk_error(disk_error_at(path, DiskAction::OPEN, DOS_ERR_NO_MEMORY));
        }
    }
    let_go_of_lock(file);
    file.hold = mode == OPEN_READ ? CatalogueHold::READING : CatalogueHold::CHANGING;
    hold_catalogue(file.hold);
    file.holds_lock = true;
    if (mode != OPEN_READ) {
        catalogue_file_written(path);
    }
    // A database file that is a link would have its target written through.
    dos_file_open(file.file, path, mode | OPEN_NO_FOLLOW);
}

void record_file_close(RecordFile& file) {
    let_go_of_lock(file);
    dos_file_close(file.file);
}

const uint8_t* record_file_next(RecordFile& file) {
    uint64_t offset = file.position - file.buffer_start;
    bool buffered =
        file.position >= file.buffer_start && offset + file.record_size <= file.buffer_length;
    if (!buffered) {
        if (refill(file) < file.record_size) {
            return nullptr; // the end, or a partial record that the next write cuts away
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
    auto rest = static_cast<uint32_t>((file.buffer_start + file.buffer_length - file.position) /
                                      file.record_size);
    file.position += uint64_t{rest} * file.record_size;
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
    if (!file.tail_cut) {
        cut_stray_tail(file);
    }
    seek_to(file, static_cast<int64_t>(file.position), SEEK_FROM_START);
    uint64_t end = file.buffer_start + file.buffer_length;
    bool old_buffered =
        file.position >= file.buffer_start && file.position + file.record_size <= end;
    uint32_t done = 0;
    DosError result = dos_write(file.file.handle, record, file.record_size, done);
    if (result != DOS_OK || done != file.record_size) {
        // A record appended in part (a full disk) is taken back; one written in part over
        // an old slot gets the old bytes back, so no record is left half old, half new.
        uint64_t length = 0;
        if (dos_seek_long(file.file.handle, 0, SEEK_FROM_END, length) == DOS_OK &&
            length > file.position && length < file.position + file.record_size &&
            cut_at(file, file.position)) {
            forget_from(file, file.position);
        } else if (old_buffered) {
            restore_slot(file);
        }
        report_disk_error(
            disk_error_at(file.file.path, DiskAction::WRITE, result, DISK_ERROR_SHORT_WRITE));
    }
    // Keep the read-ahead copy true to the file.
    if (file.position >= file.buffer_start && file.position + file.record_size <= end) {
        std::memcpy(file.buffer + (file.position - file.buffer_start), record, file.record_size);
    } else if (file.position < end && file.position + file.record_size > file.buffer_start) {
        file.buffer_length = 0;
    }
    file.position += file.record_size;
}

void record_file_seek_record(RecordFile& file, uint32_t record_number) {
    file.position = uint64_t{record_number} * file.record_size;
}

void record_file_back_one(RecordFile& file) {
    file.position -= file.record_size;
}

void record_file_cut_stray_tail(const char* path, uint32_t record_size) {
    {
        // Read first: a file that ends at a whole record, as nearly every one does, is
        // neither held for a change nor counted as one.
        RecordFile file;
        record_file_open(file, path, OPEN_READ, record_size);
        if (seek_to(file, 0, SEEK_FROM_END) % record_size == 0) {
            record_file_close(file);
            return;
        }
        record_file_close(file);
    }
    RecordFile file;
    record_file_open(file, path, OPEN_READ_WRITE, record_size);
    cut_stray_tail(file);
    record_file_close(file);
}

uint32_t record_file_count(RecordFile& file) {
    return static_cast<uint32_t>(seek_to(file, 0, SEEK_FROM_END) / file.record_size);
}

MappedRecords map_record_file(const char* path, uint32_t record_size) {
    DosFile file;
    dos_file_open(file, path, OPEN_READ);
    const uint8_t* view = nullptr;
    uint64_t length = 0;
    report_if_failed(dos_map(file.handle, view, length), path, DiskAction::READ);
    MappedRecords mapped;
    mapped.bytes = std::shared_ptr<const uint8_t>(
        view, [length](const uint8_t* bytes) { dos_unmap(bytes, length); });
    mapped.count = static_cast<uint32_t>(length / record_size);
    dos_file_close(file);
    return mapped;
}
